#pragma once
#include <QImage>

#include <string>

// Picture loading for the main window's background, chosen by the file's extension as the
// program has always done: .jpg/.jpeg JPEG, .bmp bitmap, .ico icon, .emf and .wmf metafiles.
// Any other extension, a format without a reader on this system, or a damaged file fails.
namespace app {

inline constexpr const char* PictureFilter =
    "All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|JPEG Image "
    "File (*.jpg)|*.jpg|"
    "JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced Metafiles "
    "(*.emf)|*.emf|"
    "Metafiles (*.wmf)|*.wmf";

// Loads the picture at a Windows path; false when it cannot be loaded.
bool loadPicture(const std::string& winPath, QImage& out);

} // namespace app
