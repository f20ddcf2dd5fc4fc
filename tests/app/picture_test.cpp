// Background pictures: every accepted format loads, and a file cut short is refused with the
// error of an unreadable picture instead of being shown half grey and stored.
#include "app/background_picture.h"
#include "app/picture_check.h"
#include "app_fixture.h"
#include "stored/settings.h"

#include <QBuffer>
#include <QPainter>

#include <functional>

namespace apptest {
namespace {

// A picture with detail, so that its compressed form runs to tens of kilobytes.
QImage photo() {
    QImage image(480, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    // Each 4 by 4 block gets its colour from its own position, so neighbours differ and the
    // encoders find little to squeeze. The block at (8, 4), for instance, is (60, 20, 32).
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            painter.fillRect(x, y, 4, 4, QColor((x * 7 + y) % 256, (y * 5) % 256, (x * y) % 256));
    return image;
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot stand in a function
// that returns a string. A failed save is reported, and whatever bytes were written are still
// returned.
std::string encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes.toStdString();
}

// A 2 x 2 GIF written by hand (Qt writes none): colour table, one image, the trailer.
std::string gif() {
    const unsigned char bytes[] = {
        'G',  'I', 'F',  '8',  '9',  'a',  2, 0, 2, 0, 0x80, 0, 0, // screen, 2-colour table
        0xFF, 0,   0,    0,    0,    0xFF,                         // red, blue
        0x2C, 0,   0,    0,    0,    2,    0, 2, 0, 0,             // image descriptor
        2,    3,   0x44, 0x02, 0x05, 0,                            // LZW data: 0 1 1 0
        0x3B};                                                     // trailer
    // The length is passed because the data holds zeros; without it the string would end at the
    // first of them, after seven bytes.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

const std::string Svg =
    "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
    "height=\"30\"><rect x=\"2\" y=\"2\" width=\"36\" height=\"26\" fill=\"#2a5d8f\"/>"
    "<circle cx=\"20\" cy=\"15\" r=\"9\" fill=\"#ffffff\"/></svg>\n";

// Keeps the front of the data. A limit beyond the end returns everything, so the cut rows depend
// on an encoded picture that is longer than their limit.
std::string cut(const std::string& bytes, std::size_t keep) {
    return bytes.substr(0, std::min(keep, bytes.size()));
}

struct PictureCase {
    const char* name;
    // The extension counts as well as the content: PNG bytes are refused under photo.jpg and under
    // photo.tif.
    const char* file;
    // A function and not ready bytes, so that painting and encoding happen inside the running test
    // and a failed save is counted against the right row.
    std::function<std::string()> bytes;
    bool loads;
};

class PictureFormats : public AppFixture, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureFormats, LoadWholeOrAreRefusedWithTheUnreadableError) {
    const PictureCase& c = GetParam();
    const std::string path = std::string("D:\\") + c.file;
    drives.writeFile(path, c.bytes());
    startLogic();
    // The answer has to be queued before chooseImage, which takes the path from the dialog.
    dialogs.answerFile(path);
    logic->chooseImage();
    // Success is silent: no box, a picture at the port, and the chosen path in the settings.
    if (c.loads) {
        EXPECT_TRUE(dialogs.texts().empty());
        EXPECT_FALSE(port.picture.isNull());
        EXPECT_EQ(TSettings.backgroundpicture, path);
        return;
    }
    // A refusal leaves no picture shown and no path stored. After that two boxes are expected in
    // this order, the first of them with the path, and the last status line has to say the same.
    EXPECT_TRUE(port.picture.isNull());
    EXPECT_EQ(TSettings.backgroundpicture, "");
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"ERROR: unable to load the file. " + path,
                                        "Probably file type not supported! Never edit ini-file"}));
    EXPECT_EQ(port.statuses.back(), "Picture neither loaded nor saved to ini-file!");
}

// gifCutInItsImage keeps 32 of 36 bytes, which ends inside the image data, while gifWithoutTrailer
// drops only the last byte. The JPEG followed by 64 zero bytes must load, so the check may not
// insist that the end marker is the last thing in the file.
INSTANTIATE_TEST_SUITE_P(
    Table, PictureFormats,
    ::testing::Values(
        PictureCase{"jpeg", "photo.jpg", [] { return encoded(photo(), "JPEG"); }, true},
        PictureCase{"jpegLongExtension", "photo.JPEG", [] { return encoded(photo(), "JPEG"); },
                    true},
        PictureCase{"jpegFirst2000Bytes", "photo.jpg",
                    [] { return cut(encoded(photo(), "JPEG"), 2000); }, false},
        PictureCase{"jpegWithoutItsEnd", "photo.jpg",
                    [] {
                        const std::string whole = encoded(photo(), "JPEG");
                        // A JPEG closes with a two-byte end-of-image marker, so this takes away
                        // the marker and none of the picture data.
                        return cut(whole, whole.size() - 2);
                    },
                    false},
        PictureCase{"jpegWithBytesAfterItsEnd", "photo.jpg",
                    [] { return encoded(photo(), "JPEG") + std::string(64, '\0'); }, true},
        PictureCase{"png", "photo.png", [] { return encoded(photo(), "PNG"); }, true},
        PictureCase{"pngCut", "photo.png", [] { return cut(encoded(photo(), "PNG"), 2000); },
                    false},
        PictureCase{"pngWithoutItsEnd", "photo.png",
                    [] {
                        const std::string whole = encoded(photo(), "PNG");
                        // The closing IEND chunk of a PNG is 12 bytes long: four of length, four
                        // of type, no data and four of checksum. The image data before it is still
                        // whole.
                        return cut(whole, whole.size() - 12);
                    },
                    false},
        PictureCase{"gif", "small.gif", gif, true},
        PictureCase{"gifWithoutTrailer", "small.gif", [] { return cut(gif(), gif().size() - 1); },
                    false},
        PictureCase{"gifCutInItsImage", "small.gif", [] { return cut(gif(), 32); }, false},
        PictureCase{"svg", "drawing.svg", [] { return Svg; }, true},
        PictureCase{"svgCut", "drawing.svg", [] { return cut(Svg, Svg.size() / 2); }, false},
        PictureCase{"bmp", "photo.bmp", [] { return encoded(photo(), "BMP"); }, true},
        PictureCase{"bmpCut", "photo.bmp", [] { return cut(encoded(photo(), "BMP"), 60000); },
                    false},
        PictureCase{"ico", "small.ico", [] { return encoded(photo().scaled(48, 48), "ICO"); },
                    true},
        PictureCase{"icoCut", "small.ico",
                    [] { return cut(encoded(photo().scaled(48, 48), "ICO"), 2000); }, false},
        PictureCase{"pngUnderAJpegName", "photo.jpg", [] { return encoded(photo(), "PNG"); },
                    false},
        PictureCase{"otherExtension", "photo.tif", [] { return encoded(photo(), "PNG"); }, false}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(PictureCheck, AFileOfOtherBytesIsNoCompletePicture) {
    // Empty data must give false and not be read past its end. The 4000 bytes of 0xFF show that a
    // fair length alone does not make a picture complete.
    for (const char* format : {"jpeg", "png", "gif", "bmp"}) {
        EXPECT_FALSE(app::pictureDataComplete(format, QByteArray())) << format;
        EXPECT_FALSE(app::pictureDataComplete(format, QByteArray(4000, '\xFF'))) << format;
    }
}

TEST(PictureFilter, OffersTheLinuxFormats) {
    const std::string filter = app::PictureFilter;
    // The bars on both sides make each mask a whole entry of the filter: *.jpg inside a joined
    // entry such as *.jpg;*.jpeg would not count.
    for (const char* mask : {"*.png", "*.gif", "*.svg", "*.jpg", "*.jpeg", "*.bmp", "*.ico"})
        EXPECT_NE(filter.find(std::string("|") + mask + "|"), std::string::npos) << mask;
}

} // namespace
} // namespace apptest
