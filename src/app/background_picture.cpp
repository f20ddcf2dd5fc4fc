#include "background_picture.h"

#include "platform/drive_map.h"

#include <QImageReader>

namespace app {

namespace {

std::string lowerExtension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto sep = path.find_last_of("\\:");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// The reader format of an extension; "emf" and "wmf" name formats Qt has no reader for.
QByteArray formatOf(const std::string& ext) {
    if (ext == "jpg" || ext == "jpeg")
        return "jpeg";
    if (ext == "bmp" || ext == "ico" || ext == "emf" || ext == "wmf")
        return QByteArray::fromStdString(ext);
    return {};
}

} // namespace

bool loadPicture(const std::string& winPath, QImage& out) {
    const QByteArray format = formatOf(lowerExtension(winPath));
    if (format.isEmpty())
        return false;
    const auto host = platform::toHostPath(winPath);
    if (!host)
        return false;
    QImageReader reader(QString::fromLocal8Bit(host->data(), static_cast<qsizetype>(host->size())),
                        format);
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull())
        return false;
    out = std::move(image);
    return true;
}

} // namespace app
