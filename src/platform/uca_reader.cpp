/*
 * Checks that a text is UTF-8 XML with an actions root and notes the byte offsets of that root and
 * its direct children, so that a caller can splice the text without rewriting the rest. readLayout
 * runs one UcaReader over it in a single forward pass: the cursor m_p moves through prolog, root
 * tag, content and trailing markup. Each parsing method expects the cursor on its construct and
 * leaves it just behind. A false result ends the whole read, and m_error keeps the first message.
 */
#include "uca_reader.h"

namespace platform::uca {

// Takes one character per turn: the lead byte gives the number of continuation bytes and the top
// bits of the code point, and each continuation byte adds six bits. E2 82 AC starts as 0x2,
// becomes 0x82, then 0x20AC, and passes. An empty text is valid.
bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int more = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 are left out because they could only begin an overlong form of an ASCII
        // character; leads above F4 would lie past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + more is the index of the character's last byte, so a sequence cut off by the end of
        // the text fails here, before the loop reads past it.
        if (i + more >= s.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // A legal lead can still give a forbidden value: E0 80 80 decodes to 0 (overlong), ED A0
        // 80 to the surrogate 0xD800, F4 90 80 80 to 0x110000.
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

namespace {

// A careful reader of the XML that Thunar writes: well-formed elements, attributes,
// comments, processing instructions, CDATA and the predefined and numeric references.
// It records where the elements below the root begin and end, so that edits keep every
// other byte of the file. A document type declaration is refused.
class UcaReader {
public:
    explicit UcaReader(std::string_view text) : m_t(text) {}

    bool read(UcaLayout& out) {
        // Has to come first: the name rules take any byte from 0x80 up as part of a name and do
        // not look at sequences again.
        if (!validUtf8(m_t))
            return fail("the file is not valid UTF-8");
        // The cursor moves past the byte order mark instead of the view being cut, so the offsets
        // still index the caller's text.
        if (m_t.substr(0, 3) == "\xEF\xBB\xBF")
            m_p = 3;
        // The blank after the first five characters tells the declaration from an instruction such
        // as xml-stylesheet, which misc skips.
        if (starts("<?xml") && m_p + 5 < m_t.size() && isSpace(m_t[m_p + 5])) {
            if (!declaration())
                return false;
        }
        if (!misc())
            return false;
        // Must precede the test for '<', which a document type passes too; startTag would then
        // only complain of a missing name.
        if (starts("<!DOCTYPE"))
            return fail("document type declarations are not supported");
        if (!starts("<"))
            return fail("no root element");
        out.rootBegin = m_p;
        std::string rootName;
        bool empty = false;
        if (!startTag(rootName, empty))
            return false;
        if (rootName != "actions")
            return fail("the root element is <" + rootName + ">, not <actions>");
        out.rootTagEnd = m_p;
        out.rootEmpty = empty;
        // An empty root has no end tag, so rootEndTag is not set here; look at rootEmpty before
        // using it.
        if (!empty) {
            std::string ignored;
            if (!content(rootName, 1, ignored, nullptr, &out.children, out.rootEndTag))
                return false;
        }
        if (!misc())
            return false;
        if (m_p != m_t.size())
            return fail("text after the root element");
        return true;
    }

    [[nodiscard]] std::string error() const { return m_error; }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isNameStart(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    static bool isNameChar(char c) {
        return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    // substr shortens its result at the end of the text, so a prefix running over the end compares
    // unequal. It throws if m_p exceeds the size, so m_p may only move over bytes already found.
    bool starts(std::string_view s) const { return m_t.substr(m_p, s.size()) == s; }
    bool atEnd() const { return m_p >= m_t.size(); }

    // Always false, so that callers can return it directly. The line is one plus the newlines
    // before m_p: an unclosed comment is reported where it opens, as m_p has not moved yet.
    bool fail(const std::string& what) {
        if (m_error.empty()) {
            size_t line = 1;
            for (size_t i = 0; i < m_p && i < m_t.size(); ++i)
                line += m_t[i] == '\n' ? 1 : 0;
            m_error = what + " (line " + std::to_string(line) + ")";
        }
        return false;
    }

    void skipSpace() {
        while (!atEnd() && isSpace(m_t[m_p]))
            ++m_p;
    }

    bool name(std::string& out) {
        if (atEnd() || !isNameStart(m_t[m_p]))
            return fail("a name was expected");
        const size_t from = m_p;
        while (!atEnd() && isNameChar(m_t[m_p]))
            ++m_p;
        out.assign(m_t.substr(from, m_p - from));
        return true;
    }

    // Looks at the encoding only. A declaration without one is accepted, since UTF-8 is XML's
    // default.
    bool declaration() {
        const size_t end = m_t.find("?>", m_p);
        if (end == std::string_view::npos)
            return fail("the XML declaration is not closed");
        const std::string_view decl = m_t.substr(m_p, end - m_p);
        const size_t enc = decl.find("encoding");
        if (enc != std::string_view::npos) {
            size_t q = decl.find_first_of("\"'", enc);
            if (q == std::string_view::npos)
                return fail("the encoding is not quoted");
            const size_t qe = decl.find(decl[q], q + 1);
            if (qe == std::string_view::npos)
                return fail("the encoding is not quoted");
            std::string value(decl.substr(q + 1, qe - q - 1));
            // Encoding names ignore case, so UTF-8 and utf-8 both pass.
            for (char& c : value)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (value != "utf-8")
                return fail("the encoding " + value + " is not UTF-8");
        }
        m_p = end + 2;
        return true;
    }

    // Whitespace, comments and processing instructions outside the root.
    bool misc() {
        for (;;) {
            skipSpace();
            if (starts("<!--")) {
                if (!comment())
                    return false;
            } else if (starts("<?")) {
                if (!instruction())
                    return false;
            } else {
                return true;
            }
        }
    }

    bool comment() {
        // The search starts behind the four opening characters, so their dashes cannot also count
        // as the closing ones.
        const size_t end = m_t.find("-->", m_p + 4);
        if (end == std::string_view::npos)
            return fail("a comment is not closed");
        m_p = end + 3;
        return true;
    }

    bool instruction() {
        const size_t end = m_t.find("?>", m_p + 2);
        if (end == std::string_view::npos)
            return fail("a processing instruction is not closed");
        m_p = end + 2;
        return true;
    }

    bool reference(std::string& out) {
        const size_t semi = m_t.find(';', m_p);
        // The limit keeps a stray '&' from pairing with a semicolon far down the text. It leaves
        // up to 11 characters between the two, enough for #x10FFFF with three leading zeros.
        if (semi == std::string_view::npos || semi - m_p > 12)
            return fail("a reference is not closed");
        const std::string_view ref = m_t.substr(m_p + 1, semi - m_p - 1);
        static const std::pair<std::string_view, char> named[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [n, c] : named) {
            if (ref == n) {
                out += c;
                m_p = semi + 1;
                return true;
            }
        }
        if (ref.size() < 2 || ref[0] != '#')
            return fail("unknown entity &" + std::string(ref) + ";");
        // Only the small x marks hexadecimal, as in XML; a capital X is read as a decimal digit
        // and refused.
        const bool hex = ref[1] == 'x';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        if (digits.empty())
            return fail("an empty character reference");
        unsigned long cp = 0;
        for (char c : digits) {
            int v = -1;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                v = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                v = c - 'A' + 10;
            if (v < 0)
                return fail("a bad character reference");
            cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
            // Tested after each digit, so cp stays small enough that the next multiplication
            // cannot overflow.
            if (cp > 0x10FFFF)
                return fail("a bad character reference");
        }
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
            return fail("a bad character reference");
        // Writes the code point as UTF-8, so the gathered text has the file's own encoding: 0xE9
        // becomes C3 A9.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        m_p = semi + 1;
        return true;
    }

    // At '<' of a start tag; leaves m_p after its '>'.
    bool startTag(std::string& tagName, bool& empty) {
        ++m_p;
        if (!name(tagName))
            return false;
        for (;;) {
            // If no blank was skipped and the tag does not end here, an attribute touches what
            // stands before it, as in a="1"b="2", and the tag is refused.
            const size_t before = m_p;
            skipSpace();
            if (starts("/>")) {
                m_p += 2;
                empty = true;
                return true;
            }
            if (starts(">")) {
                ++m_p;
                empty = false;
                return true;
            }
            if (m_p == before)
                return fail("a start tag is malformed");
            std::string attribute;
            if (!name(attribute))
                return false;
            skipSpace();
            if (!starts("="))
                return fail("an attribute has no value");
            ++m_p;
            skipSpace();
            if (atEnd() || (m_t[m_p] != '"' && m_t[m_p] != '\''))
                return fail("an attribute value is not quoted");
            const char quote = m_t[m_p++];
            // Attribute values are checked but not kept; reference just needs a string to append
            // to.
            std::string ignored;
            while (!atEnd() && m_t[m_p] != quote) {
                if (m_t[m_p] == '<')
                    return fail("an attribute value holds '<'");
                if (m_t[m_p] == '&') {
                    if (!reference(ignored))
                        return false;
                } else {
                    ++m_p;
                }
            }
            if (atEnd())
                return fail("an attribute value is not closed");
            ++m_p;
        }
    }

    // The content of an element up to and including its end tag. text gathers the element's
    // own text; fields (depth 1) the text of each child by name; children (depth 0's content)
    // the positions of the root's children.
    bool content(const std::string& tagName, int depth, std::string& text,
                 std::map<std::string, std::string>* fields, std::vector<UcaChild>* children,
                 size_t& endTagAt) {
        // The root's content runs at depth 1 and each nested element adds one, which bounds the
        // recursion and the stack it takes.
        if (depth > 64)
            return fail("elements are nested too deeply");
        for (;;) {
            if (atEnd())
                return fail("<" + tagName + "> is not closed");
            // The longer openings are tested before the bare '<', which would match them all.
            if (starts("</")) {
                endTagAt = m_p;
                m_p += 2;
                std::string endName;
                if (!name(endName))
                    return false;
                if (endName != tagName)
                    return fail("</" + endName + "> closes <" + tagName + ">");
                skipSpace();
                if (!starts(">"))
                    return fail("an end tag is malformed");
                ++m_p;
                return true;
            }
            if (starts("<!--")) {
                if (!comment())
                    return false;
            } else if (starts("<![CDATA[")) {
                const size_t end = m_t.find("]]>", m_p + 9);
                if (end == std::string_view::npos)
                    return fail("a CDATA section is not closed");
                // Taken as it stands: references inside CDATA are not resolved.
                text.append(m_t.substr(m_p + 9, end - m_p - 9));
                m_p = end + 3;
            } else if (starts("<?")) {
                if (!instruction())
                    return false;
            } else if (starts("<!")) {
                return fail("unexpected markup");
            } else if (starts("<")) {
                const size_t begin = m_p;
                std::string childName;
                bool empty = false;
                if (!startTag(childName, empty))
                    return false;
                std::string childText;
                std::map<std::string, std::string> childFields;
                size_t ignored = 0;
                // Only the root's call has children set, so only its direct children get a fields
                // map, filled by their own calls. Text nested deeper is checked and dropped. An
                // element closed in its start tag skips the call and has empty text.
                if (!empty && !content(childName, depth + 1, childText,
                                       children != nullptr ? &childFields : nullptr, nullptr,
                                       ignored))
                    return false;
                // emplace keeps the first of several children with the same name.
                if (fields != nullptr)
                    fields->emplace(childName, childText);
                // The range is half open and leaves out the whitespace around the element: behind
                // a 9-byte root tag, a 9-byte empty child gets 9 and 18.
                if (children != nullptr)
                    children->push_back({begin, m_p, childName, std::move(childFields)});
            } else if (m_t[m_p] == '&') {
                if (!reference(text))
                    return false;
            } else {
                text += m_t[m_p++];
            }
        }
    }

    // Only a view: the text must outlive the reader.
    std::string_view m_t;
    size_t m_p = 0;
    std::string m_error;
};

} // namespace

// out is filled during the read, so after false it may hold part of a layout and must not be used.
// Children are appended, so pass a fresh one. error is set only on failure.
bool readLayout(std::string_view text, UcaLayout& out, std::string& error) {
    UcaReader reader(text);
    if (reader.read(out))
        return true;
    error = reader.error();
    return false;
}

} // namespace platform::uca
