/*
 * Builds the texts a run shows and decides whether one folder lies inside another. The text
 * helpers keep no state. For the folder test, placeOf reads a path's folder identities once and
 * liesAtOrBelow compares two such places, so a place can be used for several comparisons but
 * describes the folders as they were when it was taken.
 */
#include "run_texts.h"

#include "platform/ascii_text.h"
#include "platform/drive_map.h"
#include "toolkit/myfiletools.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cctype>

namespace run {

namespace {

// The locale's long time format without its time-zone fields ("t"), which Windows' long time
// form does not have.
QString longTimeFormatWithoutZone(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        // Text between single quotes is literal, so a "t" inside it stays. A doubled quote toggles
        // twice and leaves the state as it was.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    // Dropping a closing zone field leaves its blank behind: "HH:mm:ss t" becomes "HH:mm:ss "
    // before the trim.
    return out.trimmed();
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
    // An exact half goes up only from an odd second: 2500 ms stays at 2 seconds, 3500 ms becomes
    // 4.
    if (fraction > 500 || (fraction == 500 && seconds % 2 != 0))
        ++seconds;
    return "Elapsed time: " + std::to_string(hours) + " hours, " + std::to_string(minutes) +
           " minutes and " + std::to_string(seconds) + " seconds.";
}

std::string withThousands(std::int64_t number) {
    const std::string digits = std::to_string(number < 0 ? -number : number);
    std::string out = number < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in 1234567
        // before index 1 (six left) and index 4 (three left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string reasonOf(platform::WinError error) {
    std::string text = platform::winErrorText(error);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

std::string countOf(std::int64_t number, const std::string& singular, const std::string& plural) {
    return withThousands(number) + " " + (number == 1 ? singular : plural);
}

std::string effectiveDestdrive(const std::string& destdrive, const std::string& defaultdest) {
    if (destdrive == "<default>")
        return defaultdest;
    // The cast is needed because isalpha is undefined for a negative char, which a non-ASCII
    // letter can be.
    if (destdrive.size() == 1 && std::isalpha(static_cast<unsigned char>(destdrive[0])))
        return destdrive + ":";
    return destdrive;
}

std::string diskPath(const std::string& path) {
    if (path.size() == 2 && path[1] == ':')
        return path + "\\";
    return path;
}

std::string projectReadErrorText(const std::string& path, platform::WinError error) {
    return "Unable to read the project file " + path + " (" + platform::winErrorText(error) +
           ")! Unable to run project.";
}

std::string shownName(const std::string& name) {
    return platform::withControlsShown(name, true);
}

FolderPlace placeOf(const std::string& winPath) {
    FolderPlace place;
    place.text = winPath;
    toolkit::stripbackslash(place.text);
    // Stripping leaves "S:" of "S:\", so diskPath has to give the root back for the lookup.
    place.known = platform::succeeded(
        platform::folderAncestry(diskPath(place.text), place.chain, place.exact));
    // Mounts are read only for a folder that exists, since liesAtOrBelow answers false for any
    // other outer folder before it looks at them.
    if (place.known && place.exact)
        (void)platform::mountsBelow(diskPath(place.text), place.mounted);
    return place;
}

bool liesAtOrBelow(const FolderPlace& inner, const FolderPlace& outer) {
    // One side without identities is enough to fall back to the texts; an empty outer text holds
    // nothing.
    if (!inner.known || !outer.known)
        return !outer.text.empty() && toolkit::issubpath(outer.text, inner.text);
    // Only a folder that exists can hold another; what is missing below inner's nearest
    // existing folder would be made inside that folder.
    if (!outer.exact || outer.chain.empty())
        return false;
    auto inChain = [&](const platform::FolderId& id) {
        return std::find(inner.chain.begin(), inner.chain.end(), id) != inner.chain.end();
    };
    // Inner's chain starts with inner itself when it exists, so a folder counts as inside itself.
    // With outer C:\a and inner C:\a\b\c, where c is missing, the chain starts at b and a is found
    // above it.
    return inChain(outer.chain.front()) ||
           std::any_of(outer.mounted.begin(), outer.mounted.end(), inChain);
}

bool liesAtOrBelow(const std::string& inner, const std::string& outer) {
    return liesAtOrBelow(placeOf(inner), placeOf(outer));
}

} // namespace run
