#include "picture_check.h"

#include <cstdint>

namespace app {

namespace {

std::uint8_t byteAt(const QByteArray& d, qsizetype i) {
    return static_cast<std::uint8_t>(d[i]);
}

std::uint32_t bigEndian32(const QByteArray& d, qsizetype i) {
    return (std::uint32_t{byteAt(d, i)} << 24) | (std::uint32_t{byteAt(d, i + 1)} << 16) |
           (std::uint32_t{byteAt(d, i + 2)} << 8) | byteAt(d, i + 3);
}

std::uint32_t littleEndian32(const QByteArray& d, qsizetype i) {
    return (std::uint32_t{byteAt(d, i + 3)} << 24) | (std::uint32_t{byteAt(d, i + 2)} << 16) |
           (std::uint32_t{byteAt(d, i + 1)} << 8) | byteAt(d, i);
}

std::uint16_t littleEndian16(const QByteArray& d, qsizetype i) {
    return static_cast<std::uint16_t>(byteAt(d, i) | (byteAt(d, i + 1) << 8));
}

// Segments with a length field up to the scan data; inside scan data every 0xFF is followed by
// 0x00 (a stuffed byte), a restart marker or the next marker. Progressive files hold several
// scans; the walk ends at EOI.
bool jpegComplete(const QByteArray& d) {
    const qsizetype n = d.size();
    if (n < 4 || byteAt(d, 0) != 0xFF || byteAt(d, 1) != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 1 < n) {
        if (byteAt(d, i) != 0xFF) { // stray bytes between segments: the decoder skips them
            ++i;
            continue;
        }
        const std::uint8_t marker = byteAt(d, i + 1);
        if (marker == 0xFF) { // fill bytes before a marker
            ++i;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (i + 3 >= n)
            return false;
        const qsizetype length = (qsizetype{byteAt(d, i + 2)} << 8) | byteAt(d, i + 3);
        if (length < 2)
            return false;
        i += 2 + length;
        if (i > n)
            return false;
        if (marker != 0xDA)
            continue;
        // Scan data up to the next marker that is neither stuffing nor a restart.
        while (i + 1 < n) {
            if (byteAt(d, i) == 0xFF) {
                const std::uint8_t next = byteAt(d, i + 1);
                if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
                    break;
            }
            ++i;
        }
    }
    return false;
}

bool pngComplete(const QByteArray& d) {
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (d.size() < 8 || !d.startsWith(QByteArray(signature, 8)))
        return false;
    qsizetype i = 8;
    while (i + 12 <= d.size()) {
        const std::uint32_t length = bigEndian32(d, i);
        const bool end = d.mid(i + 4, 4) == "IEND";
        const qsizetype next = i + 12 + static_cast<qsizetype>(length);
        if (next > d.size())
            return false;
        if (end)
            return true;
        i = next;
    }
    return false;
}

// Skips a chain of sub-blocks (a length byte, that many bytes; a zero length ends it).
bool skipSubBlocks(const QByteArray& d, qsizetype& i) {
    while (i < d.size()) {
        const std::uint8_t length = byteAt(d, i);
        i += 1 + length;
        if (length == 0)
            return i <= d.size();
    }
    return false;
}

qsizetype colourTableSize(std::uint8_t flags) {
    return (flags & 0x80) ? 3 * (qsizetype{1} << ((flags & 0x07) + 1)) : 0;
}

bool gifComplete(const QByteArray& d) {
    if (d.size() < 13 || !(d.startsWith("GIF87a") || d.startsWith("GIF89a")))
        return false;
    qsizetype i = 13 + colourTableSize(byteAt(d, 10));
    while (i < d.size()) {
        const std::uint8_t kind = byteAt(d, i);
        if (kind == 0x3B) // trailer
            return true;
        if (kind == 0x21) { // extension: label, then sub-blocks
            i += 2;
            if (!skipSubBlocks(d, i))
                return false;
        } else if (kind == 0x2C) { // image: descriptor, colour table, code size, sub-blocks
            if (i + 10 > d.size())
                return false;
            i += 10 + colourTableSize(byteAt(d, i + 9)) + 1;
            if (!skipSubBlocks(d, i))
                return false;
        } else {
            return false;
        }
    }
    return false;
}

// The pixel bytes of an uncompressed bitmap follow from its header; a compressed one names
// their count in the header.
bool bmpComplete(const QByteArray& d) {
    if (d.size() < 30 || !d.startsWith("BM"))
        return false;
    const std::uint32_t pixelsAt = littleEndian32(d, 10);
    const std::uint32_t headerSize = littleEndian32(d, 14);
    if (headerSize < 40 || d.size() < 14 + static_cast<qsizetype>(headerSize)) {
        // The old core header: 16-bit width and height.
        if (headerSize != 12 || d.size() < 26)
            return false;
        const std::int64_t width = littleEndian16(d, 18);
        const std::int64_t height = littleEndian16(d, 20);
        const std::int64_t bits = littleEndian16(d, 24);
        const std::int64_t row = (bits * width + 31) / 32 * 4;
        return d.size() >= static_cast<qsizetype>(pixelsAt + row * height);
    }
    const auto width = static_cast<std::int32_t>(littleEndian32(d, 18));
    const auto height = static_cast<std::int32_t>(littleEndian32(d, 22));
    const std::int64_t bits = littleEndian16(d, 28);
    const std::uint32_t compression = littleEndian32(d, 30);
    const std::uint32_t imageSize = littleEndian32(d, 34);
    std::int64_t pixelBytes = imageSize;
    if (compression == 0 || compression == 3 || compression == 6) { // RGB, bit fields
        const std::int64_t w = width < 0 ? -std::int64_t{width} : width;
        const std::int64_t h = height < 0 ? -std::int64_t{height} : height;
        pixelBytes = (bits * w + 31) / 32 * 4 * h;
    }
    return static_cast<std::int64_t>(d.size()) >= std::int64_t{pixelsAt} + pixelBytes;
}

} // namespace

bool pictureDataComplete(const QByteArray& format, const QByteArray& data) {
    if (format == "jpeg")
        return jpegComplete(data);
    if (format == "png")
        return pngComplete(data);
    if (format == "gif")
        return gifComplete(data);
    if (format == "bmp")
        return bmpComplete(data);
    return true;
}

} // namespace app
