#pragma once
#include <QImage>

#include <string>

// Picture loading for the main window's background, chosen by the file's extension as the
// program has always done: .jpg/.jpeg JPEG, .bmp bitmap, .ico icon, .emf and .wmf metafiles;
// and the usual formats of a Linux desktop: .png, .gif and .svg. Any other extension, a format
// without a reader on this system, or a damaged or cut-off file fails.
namespace app {

inline constexpr const char* PictureFilter =
    "All (*.jpg;*.jpeg;*.png;*.gif;*.svg;*.bmp;*.ico;*.emf;*.wmf)|"
    "*.jpg;*.jpeg;*.png;*.gif;*.svg;*.bmp;*.ico;*.emf;*.wmf|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
    "PNG Image File (*.png)|*.png|GIF Image File (*.gif)|*.gif|"
    "SVG Image File (*.svg)|*.svg|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
    "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";

// Loads the picture at a Windows path; false when it cannot be loaded whole.
bool loadPicture(const std::string& winPath, QImage& out);

} // namespace app
