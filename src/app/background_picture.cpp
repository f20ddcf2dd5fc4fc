/*
 * Turns a picture file into a QImage. The extension alone picks the format, the file is read whole
 * into memory, pictureDataComplete judges the bytes, and then the SVG renderer or QImageReader
 * decodes them. A failing step gives an empty value, which loadPicture turns into false without
 * touching its output.
 */
#include "background_picture.h"

#include "picture_check.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace app {

namespace {

// A dot before the last "\" or ":" belongs to a folder: "C:\a.b\pic" has no extension,
// "C:\a.b\pic.PNG" gives "png".
std::string lowerExtension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto sep = path.find_last_of("\\:");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return {};
    return platform::lowerAZ(path.substr(dot + 1));
}

// The reader format of an extension; "emf" and "wmf" name formats Qt has no reader for.
QByteArray formatOf(const std::string& ext) {
    if (ext == "jpg" || ext == "jpeg")
        return "jpeg";
    for (const char* known : {"png", "gif", "svg", "bmp", "ico", "emf", "wmf"})
        if (ext == known)
            return known;
    return {};
}

// A drawing at its own size; one the renderer cannot parse whole, or without a size, fails.
QImage renderSvg(const QByteArray& data) {
    QSvgRenderer renderer;
    if (!renderer.load(data) || !renderer.isValid())
        return {};
    const QSize size = renderer.defaultSize();
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QImage readImage(const QByteArray& format, QByteArray data) {
    if (!pictureDataComplete(format, data))
        return {};
    if (format == "svg")
        return renderSvg(data);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The format from the extension stands, whatever the content looks like: PNG data in a .jpg
    // file fails instead of being opened as PNG.
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    // UnknownError is the reader's state before anything has gone wrong, so any other value means
    // that decoding failed.
    if (reader.error() != QImageReader::UnknownError)
        return {};
    return image;
}

} // namespace

bool loadPicture(const std::string& winPath, QImage& out) {
    const QByteArray format = formatOf(lowerExtension(winPath));
    if (format.isEmpty())
        return false;
    std::string bytes;
    if (!platform::succeeded(platform::readWholeFile(winPath, bytes)))
        return false;
    QImage image =
        readImage(format, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (image.isNull())
        return false;
    out = std::move(image);
    return true;
}

} // namespace app
