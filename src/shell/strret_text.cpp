/*
 * Turns a GetDisplayNameOf answer into 8-bit program text, with one branch for each STRRET kind;
 * only the WSTR branch changes the answer.
 */
#include "strret_text.h"

#include <QString>

#include <cstring>

namespace shell {

std::string strRetToText(Malloc& malloc, StrRet& answer, CPidl asked) {
    switch (answer.uType) {
    case STRRET_WSTR: {
        if (!answer.pOleStr)
            return {};
        const std::string text = QString::fromUtf16(answer.pOleStr).toLocal8Bit().toStdString();
        malloc.Free(answer.pOleStr);
        answer.pOleStr = nullptr;
        return text;
    }
    case STRRET_OFFSET: {
        const std::uint32_t size = idlSize(asked);
        if (!asked || answer.uOffset >= size)
            return {};
        const char* start = reinterpret_cast<const char*>(asked) + answer.uOffset;
        // The search stops at the list's end: with 20 bytes and offset 4 it covers 16, and without
        // a NUL there the text is empty.
        const void* nul = std::memchr(start, 0, size - answer.uOffset);
        return nul ? std::string(start, static_cast<const char*>(nul)) : std::string();
    }
    case STRRET_CSTR:
        return std::string(answer.cStr, strnlen(answer.cStr, sizeof(answer.cStr)));
    default:
        return {};
    }
}

} // namespace shell
