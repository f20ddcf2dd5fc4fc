#pragma once
#include <QString>

#include <string>

// The program's texts are 8-bit in the system's code page; Qt's are Unicode. Every window
// turns them with these two.
namespace ui {

inline QString q(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string s8(const QString& s) {
    return s.toLocal8Bit().toStdString();
}

} // namespace ui
