#include "run_texts.h"

#include "platform/drive_map.h"
#include "toolkit/myfiletools.h"

#include <QDateTime>
#include <QLocale>

#include <cctype>
#include <cmath>
#include <filesystem>

namespace run {

namespace {

// The locale's long time format without its time-zone fields ("t"), which Windows' long time
// form does not have.
QString longTimeFormatWithoutZone(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

std::string hostCanonical(const std::string& hostPath) {
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(hostPath, ec);
    if (ec)
        p = std::filesystem::path(hostPath).lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

} // namespace

std::string dateTimeText(const QDateTime& when) {
    const QLocale locale = QLocale::system();
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() != QTime(0, 0)) {
        text += QLatin1Char(' ');
        text += locale.toString(when.time(), longTimeFormatWithoutZone(locale));
    }
    return text.toLocal8Bit().toStdString();
}

std::string elapsedText(std::int64_t milliseconds) {
    const double h = static_cast<double>(milliseconds) / 3600000.0;
    const double hours = std::trunc(h);
    const double m = (h - hours) * 60.0;
    const double minutes = std::trunc(m);
    const double seconds = std::nearbyint((m - minutes) * 60.0); // default mode: halves to even
    return "Elapsed time: " + std::to_string(static_cast<long long>(hours)) + " hours, " +
           std::to_string(static_cast<long long>(minutes)) + " minutes and " +
           std::to_string(static_cast<long long>(seconds)) + " seconds.";
}

std::string effectiveDestdrive(const std::string& destdrive, const std::string& defaultdest) {
    if (destdrive == "<default>")
        return defaultdest;
    if (destdrive.size() == 1 && std::isalpha(static_cast<unsigned char>(destdrive[0])))
        return destdrive + ":";
    return destdrive;
}

bool liesAtOrBelow(const std::string& inner, const std::string& outer) {
    const auto hostInner = platform::toHostPath(inner);
    const auto hostOuter = platform::toHostPath(outer);
    if (!hostInner || !hostOuter) {
        std::string parent = outer;
        toolkit::stripbackslash(parent);
        std::string child = inner;
        toolkit::stripbackslash(child);
        return !parent.empty() && toolkit::issubpath(parent, child);
    }
    const std::string a = hostCanonical(*hostInner);
    const std::string b = hostCanonical(*hostOuter);
    if (b == "/")
        return true;
    return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/');
}

} // namespace run
