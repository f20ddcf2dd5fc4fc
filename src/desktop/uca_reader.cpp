#include "uca_reader.h"

#include <QString>
#include <QXmlStreamReader>

// Qt's stream reader does the parsing; it counts its positions in UTF-16 units of the decoded
// text, which are mapped back to byte offsets here. Only the positions it reports right after
// a start tag, an end tag or an empty element's "/>" are used: those are exact, whereas the one
// after a run of text already holds the next '<'.
namespace desktop::uca {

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
        if (i + more >= s.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

namespace {

// The byte offset of every UTF-16 position of the decoded body (and of its end); body is valid
// UTF-8 and begins at byte `from` of the file.
std::vector<std::size_t> byteOffsets(std::string_view body, std::size_t from) {
    std::vector<std::size_t> out;
    out.reserve(body.size() + 1);
    for (std::size_t i = 0; i < body.size();) {
        const auto c = static_cast<unsigned char>(body[i]);
        const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(from + i);
        if (length == 4)
            out.push_back(from + i); // the second half of a surrogate pair
        i += length;
    }
    out.push_back(from + body.size());
    return out;
}

bool fail(Problem& problem, Problem::Kind kind, long long line, std::string name = {},
          std::string systemText = {}) {
    problem = Problem(kind, {}, std::move(systemText));
    problem.name = std::move(name);
    problem.line = line;
    return false;
}

} // namespace

bool readLayout(std::string_view text, UcaLayout& out, Problem& problem) {
    out = UcaLayout{};
    if (!validUtf8(text))
        return fail(problem, Problem::Kind::UcaNotUtf8, 1);
    const std::size_t bom = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    const std::string_view body = text.substr(bom);
    const QString decoded = QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
    const std::vector<std::size_t> byteAt = byteOffsets(body, bom);
    if (byteAt.size() != static_cast<std::size_t>(decoded.size()) + 1)
        return fail(problem, Problem::Kind::UcaNotUtf8, 1);

    QXmlStreamReader reader(decoded);
    reader.setNamespaceProcessing(false);
    // Where the token just read ends, as a byte offset.
    auto here = [&] { return byteAt[static_cast<std::size_t>(reader.characterOffset())]; };
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument: {
            const QString encoding = reader.documentEncoding().toString();
            if (!encoding.isEmpty() && encoding.compare(u"utf-8", Qt::CaseInsensitive) != 0)
                return fail(problem, Problem::Kind::UcaEncoding, reader.lineNumber(),
                            encoding.toStdString());
            break;
        }
        case QXmlStreamReader::DTD: {
            // Thunar itself reads past it (and writes its files without one).
            out.doctypeEnd = here();
            const std::size_t begin = text.rfind("<!DOCTYPE", out.doctypeEnd);
            out.doctypeBegin = begin == std::string_view::npos ? 0 : begin;
            break;
        }
        case QXmlStreamReader::StartElement: {
            const std::size_t end = here();
            // An attribute value holds no '<', so the last one before the end opens the tag.
            const std::size_t begin = text.rfind('<', end - 1);
            const std::string name = reader.name().toString().toStdString();
            if (depth == 0) {
                if (name != "actions")
                    return fail(problem, Problem::Kind::UcaOtherRoot, reader.lineNumber(), name);
                out.rootBegin = begin;
                out.rootTagEnd = end;
                out.rootEmpty = text.substr(end - 2, 2) == "/>";
            } else if (depth == 1) {
                out.children.push_back({begin, end, name, {}});
            } else if (depth == 2) {
                // A field: its own text; the reader then stands on its end tag. A translation
                // (<name xml:lang="de">) is kept apart, as "name[de]", whatever its place.
                const QString lang =
                    reader.attributes().value(QLatin1String("xml:lang")).toString();
                const std::string key =
                    lang.isEmpty() ? name : name + "[" + lang.toStdString() + "]";
                const QString value = reader.readElementText(QXmlStreamReader::SkipChildElements);
                out.children.back().fields.emplace(key, value.toStdString());
                break;
            }
            ++depth;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            if (depth == 1)
                out.children.back().end = here();
            else if (depth == 0 && !out.rootEmpty)
                out.rootEndTag = text.rfind('<', here() - 1);
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return fail(problem, Problem::Kind::UcaMalformed, reader.lineNumber(), {},
                    reader.errorString().toStdString());
    return true;
}

} // namespace desktop::uca
