#pragma once
#include <QByteArray>

// Whether a picture file holds all of its data. Qt's JPEG and BMP readers fill what is missing
// of a cut-off file with grey and answer success, so the loader walks the file's own structure
// first: a JPEG must reach its end-of-image marker, a PNG its IEND chunk, a GIF its trailer,
// a BMP the pixel bytes its header announces. Other formats answer true; their readers fail
// by themselves on a damaged file.
namespace app {

[[nodiscard]] bool pictureDataComplete(const QByteArray& format, const QByteArray& data);

} // namespace app
