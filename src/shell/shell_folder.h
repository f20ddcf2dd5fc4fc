#pragma once
#include "item_id_list.h"
#include "shell_types.h"

#include <memory>

namespace shell {

// STRRET: the answer of GetDisplayNameOf. WSTR: pOleStr, a NUL-terminated UTF-16 text from
// the shell allocator that the caller frees; OFFSET: the byte offset of a NUL-terminated
// 8-bit text inside the identifier asked about; CSTR: the text held in cStr.
struct StrRet {
    std::uint32_t uType = STRRET_WSTR;
    char16_t* pOleStr = nullptr;
    std::uint32_t uOffset = 0;
    char cStr[MAX_PATH] = {};
};

// IEnumIDList: the items of one folder, one relative identifier list each.
class EnumIdList {
  public:
    virtual ~EnumIdList() = default;
    // Up to celt items into out (each list owned by the caller); S_OK when celt were given,
    // S_FALSE when fewer (at the end), a failure code on an error.
    virtual HRESULT Next(std::uint32_t celt, Pidl* out, std::uint32_t* fetched) = 0;
    virtual HRESULT Reset() = 0;
};

class ContextMenu; // the item context menu, declared with the menu emulation

// IShellFolder: one folder of the namespace. Relative identifiers name its direct items.
class ShellFolder {
  public:
    virtual ~ShellFolder() = default;
    // A display name (a Windows path below a drive, or a name relative to this folder) to an
    // identifier relative to this folder. attributes, when given, is in/out: the SFGAO bits
    // asked for, answered; SFGAO_VALIDATE asks that the item really exist.
    virtual HRESULT ParseDisplayName(OwnerWindow owner, const char16_t* displayName,
                                     std::uint32_t* eaten, Pidl* out,
                                     std::uint32_t* attributes) = 0;
    virtual HRESULT EnumObjects(OwnerWindow owner, std::uint32_t flags,
                                std::shared_ptr<EnumIdList>* out) = 0;
    virtual HRESULT BindToObject(CPidl relative, std::shared_ptr<ShellFolder>* out) = 0;
    // Low 16 bits: a signed order (negative, zero, positive) of the column in lParam's low word
    // (0 name, 1 size, 2 type, 3 date).
    virtual HRESULT CompareIDs(std::intptr_t lParam, CPidl a, CPidl b) = 0;
    // in/out: the bits asked for; answered with the bits that hold for all the items.
    virtual HRESULT GetAttributesOf(std::uint32_t count, const CPidl* items,
                                    std::uint32_t* inOut) = 0;
    virtual HRESULT GetDisplayNameOf(CPidl relative, std::uint32_t flags, StrRet* out) = 0;
    // Renames the item; out (when given) receives its new relative identifier.
    virtual HRESULT SetNameOf(OwnerWindow owner, CPidl relative, const char16_t* name,
                              std::uint32_t flags, Pidl* out) = 0;
    // GetUIObjectOf for the context menu of count items of this folder.
    virtual HRESULT GetContextMenuOf(OwnerWindow owner, std::uint32_t count, const CPidl* items,
                                     std::shared_ptr<ContextMenu>* out) {
        (void)owner, (void)count, (void)items, (void)out;
        return E_NOINTERFACE;
    }
};

} // namespace shell
