#include "run_texts.h"

#include "platform/drive_map.h"
#include "toolkit/myfiletools.h"

#include <QDateTime>
#include <QLocale>

#include <cctype>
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
    // Whole milliseconds keep exact halves exact, where a fraction of a day would not.
    const std::int64_t hours = milliseconds / 3600000;
    const std::int64_t rest = milliseconds % 3600000;
    const std::int64_t minutes = rest / 60000;
    const std::int64_t ms = rest % 60000;
    std::int64_t seconds = ms / 1000;
    const std::int64_t fraction = ms % 1000;
    if (fraction > 500 || (fraction == 500 && seconds % 2 != 0))
        ++seconds;
    return "Elapsed time: " + std::to_string(hours) + " hours, " + std::to_string(minutes) + " minutes and " +
           std::to_string(seconds) + " seconds.";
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
