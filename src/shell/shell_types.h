#pragma once
#include <cstdint>

// The shell namespace's result codes, flags and identifier-list pointers, with the Windows
// values, so that the shell tree reads like code written against the real shell.
namespace shell {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline bool Succeeded(HRESULT hr) {
    return hr >= 0;
}
inline bool Failed(HRESULT hr) {
    return hr < 0;
}
// HRESULT_FROM_WIN32: 0x8007xxxx for a Windows error code, S_OK for 0.
inline HRESULT HresultFromWin32(std::uint32_t code) {
    return code == 0 ? S_OK : static_cast<HRESULT>((code & 0xFFFFu) | 0x80070000u);
}

// A window handed to the shell as the owner of anything it shows; 0 is no owner.
using OwnerWindow = std::uintptr_t;

// An item identifier list in the ITEMIDLIST byte layout: items of a 16-bit little-endian
// size (counting its own two bytes) followed by size - 2 data bytes; a zero size ends it.
// Lists are only handled by pointer and always come from, and go back to, a Malloc.
using Pidl = std::uint8_t*;
using CPidl = const std::uint8_t*;

// Enumeration flags (SHCONTF_*).
constexpr std::uint32_t SHCONTF_FOLDERS = 0x20;
constexpr std::uint32_t SHCONTF_NONFOLDERS = 0x40;
constexpr std::uint32_t SHCONTF_INCLUDEHIDDEN = 0x80;

// Display-name flags (SHGDN_*).
constexpr std::uint32_t SHGDN_NORMAL = 0x0;
constexpr std::uint32_t SHGDN_INFOLDER = 0x1;
constexpr std::uint32_t SHGDN_FOREDITING = 0x1000;
constexpr std::uint32_t SHGDN_FORADDRESSBAR = 0x4000;
constexpr std::uint32_t SHGDN_FORPARSING = 0x8000;

// Attribute flags (SFGAO_*).
constexpr std::uint32_t SFGAO_CANCOPY = 0x1;
constexpr std::uint32_t SFGAO_CANMOVE = 0x2;
constexpr std::uint32_t SFGAO_CANLINK = 0x4;
constexpr std::uint32_t SFGAO_CANRENAME = 0x10;
constexpr std::uint32_t SFGAO_CANDELETE = 0x20;
constexpr std::uint32_t SFGAO_HASPROPSHEET = 0x40;
constexpr std::uint32_t SFGAO_DROPTARGET = 0x100;
constexpr std::uint32_t SFGAO_LINK = 0x10000;
constexpr std::uint32_t SFGAO_SHARE = 0x20000;
constexpr std::uint32_t SFGAO_READONLY = 0x40000;
constexpr std::uint32_t SFGAO_HIDDEN = 0x80000;
constexpr std::uint32_t SFGAO_VALIDATE = 0x1000000;
constexpr std::uint32_t SFGAO_REMOVABLE = 0x2000000;
constexpr std::uint32_t SFGAO_FILESYSANCESTOR = 0x10000000;
constexpr std::uint32_t SFGAO_FOLDER = 0x20000000;
constexpr std::uint32_t SFGAO_FILESYSTEM = 0x40000000;
constexpr std::uint32_t SFGAO_HASSUBFOLDER = 0x80000000;
// The mask every attribute query of the shell tree asks for.
constexpr std::uint32_t SFGAO_TREE_QUERY = 0xF60B0177;

// Special folders (CSIDL_*).
constexpr int CSIDL_DESKTOP = 0;
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
constexpr int CSIDL_DRIVES = 17;

// The kinds of a STRRET.
constexpr std::uint32_t STRRET_WSTR = 0;
constexpr std::uint32_t STRRET_OFFSET = 1;
constexpr std::uint32_t STRRET_CSTR = 2;

constexpr int MAX_PATH = 260;

} // namespace shell
