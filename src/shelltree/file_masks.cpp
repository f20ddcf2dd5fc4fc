// The FileMask text split into masks, and the match of a name against them.
#include "file_masks.h"

#include "platform/ascii_text.h"

#include <cctype>

namespace shelltree {

using platform::trimmed;

std::vector<std::string> parseFileMask(const std::string& value) {
    // A blank text is replaced before the split. A text of only ";" is not blank: it yields an
    // empty list, which MatchesAnyMask takes as a match for every name.
    std::string rest = trimmed(value).empty() ? std::string("*.*") : value;
    std::vector<std::string> masks;
    // Each round removes the text up to and including the first ";", so the search restarts at the
    // front: "*.txt; *.doc" stores "*.txt" and leaves " *.doc" for the trim after the loop.
    for (std::size_t semi = rest.find(';'); semi != std::string::npos; semi = rest.find(';')) {
        std::string part = trimmed(rest.substr(0, semi));
        if (!part.empty())
            masks.push_back(part);
        rest.erase(0, semi + 1);
    }
    rest = trimmed(rest);
    if (!rest.empty())
        masks.push_back(rest);
    return masks;
}

std::string joinFileMask(const std::vector<std::string>& masks) {
    std::string joined;
    for (std::size_t i = 0; i < masks.size(); ++i) {
        if (i > 0)
            joined += ';';
        joined += masks[i];
    }
    return joined;
}

bool MaskMatch(const std::string& nameIn, const std::string& maskIn) {
    const std::string name = platform::lowerAZ(nameIn);
    const std::string mask = platform::lowerAZ(maskIn);
    if (mask == "*")
        return true;
    // A dot is required here: "a.txt" passes, "readme" does not.
    if (mask == "*.*")
        return name.find('.') != std::string::npos;
    // Without wildcards the names must be equal, so the empty mask matches the empty name.
    if (mask.find_first_of("*?") == std::string::npos)
        return name == mask;

    std::size_t pos = 0; // the next character of the name
    // Set while a "*" is pending, meaning the next literal may begin anywhere from pos on.
    bool star = false;
    std::size_t i = 0;
    while (i < mask.size()) {
        const char c = mask[i];
        // A "?" takes exactly one character and leaves a pending star set: "*?b" on "aab" moves
        // pos to 1, then finds "b" at 2.
        if (c == '?') {
            if (pos >= name.size())
                return false;
            ++pos;
            ++i;
        } else if (c == '*') {
            star = true;
            ++i;
        } else {
            std::size_t end = mask.find_first_of("*?", i);
            if (end == std::string::npos)
                end = mask.size();
            const std::string literal = mask.substr(i, end - i);
            i = end;
            if (star) {
                const std::size_t found = name.find(literal, pos);
                if (found == std::string::npos)
                    return false;
                pos = found + literal.size();
                star = false;
            } else {
                // With no star pending the literal must sit exactly at pos. pos never passes the
                // end of the name, which compare needs, as it throws beyond it.
                if (name.compare(pos, literal.size(), literal) != 0 ||
                    pos + literal.size() > name.size())
                    return false;
                pos += literal.size();
            }
        }
    }
    // A trailing "*" takes whatever is left; otherwise the whole name must be used up, so "a?"
    // fails "abc" with pos at 2 of 3.
    return star || pos == name.size();
}

bool MatchesAnyMask(const std::string& name, const std::vector<std::string>& masks) {
    if (masks.empty())
        return true;
    for (const std::string& mask : masks)
        if (MaskMatch(name, mask))
            return true;
    return false;
}

} // namespace shelltree
