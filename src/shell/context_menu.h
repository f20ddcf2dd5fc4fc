#pragma once
#include "shell_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The item context menu of the shell (IContextMenu, with the optional IContextMenu2 and
// IContextMenu3), over a popup menu that the menu object fills and the caller tracks.
namespace shell {

struct PopupMenu;

// One entry of a popup menu; an entry with a sub-menu opens it.
struct MenuEntry {
    std::uint32_t id = 0; // the command identifier; 0 for separators and sub-menus
    std::string text;     // "&" marks the access key
    bool separator = false;
    bool enabled = true;
    bool isDefault = false;
    std::shared_ptr<PopupMenu> subMenu;
};
// A popup menu (CreatePopupMenu): entries in order.
struct PopupMenu {
    std::vector<MenuEntry> entries;
    // InsertMenuItem by position; a position past the end appends.
    void insert(std::uint32_t position, MenuEntry entry) {
        const auto at = position < entries.size() ? entries.begin() + position : entries.end();
        entries.insert(at, std::move(entry));
    }
};

// QueryContextMenu flags (CMF_*).
constexpr std::uint32_t CMF_NORMAL = 0x0;
constexpr std::uint32_t CMF_DEFAULTONLY = 0x1;
constexpr std::uint32_t CMF_EXPLORE = 0x4;
constexpr std::uint32_t CMF_CANRENAME = 0x10;

// GetCommandString types (GCS_*).
constexpr std::uint32_t GCS_VERBA = 0x0;
constexpr std::uint32_t GCS_HELPTEXTA = 0x1;
constexpr std::uint32_t GCS_VALIDATEA = 0x2;

constexpr int SW_SHOWNORMAL = 1;

// CMINVOKECOMMANDINFO. lpVerb is a command offset (below 0x10000) or the address of a verb
// text.
struct CMINVOKECOMMANDINFO {
    std::uint32_t cbSize = 36;
    std::uint32_t fMask = 0;
    OwnerWindow hwnd = 0;
    std::uintptr_t lpVerb = 0;
    const char* lpParameters = nullptr;
    const char* lpDirectory = nullptr;
    int nShow = 0;
    std::uint32_t dwHotKey = 0;
    std::uintptr_t hIcon = 0;
};

// MAKE_HRESULT(SEVERITY_SUCCESS, 0, code): what QueryContextMenu answers (the largest command
// offset used, plus one).
inline HRESULT menuResult(std::uint32_t code) {
    return static_cast<HRESULT>(code & 0xFFFF);
}

// IContextMenu.
class ContextMenu {
  public:
    virtual ~ContextMenu() = default;
    // Inserts the item's commands into menu at indexMenu, with identifiers idCmdFirst + their
    // offset (never above idCmdLast).
    virtual HRESULT QueryContextMenu(PopupMenu& menu, std::uint32_t indexMenu,
                                     std::uint32_t idCmdFirst, std::uint32_t idCmdLast,
                                     std::uint32_t uFlags) = 0;
    virtual HRESULT InvokeCommand(const CMINVOKECOMMANDINFO& info) = 0;
    // The verb or help text of a command offset into name (cchMax characters, NUL included).
    virtual HRESULT GetCommandString(std::uintptr_t idCmd, std::uint32_t uType,
                                     std::uint32_t* reserved, char* name, std::uint32_t cchMax) = 0;
};

// IContextMenu2: the menu's drawing and sub-menu messages handed back to the object.
class ContextMenu2 : public ContextMenu {
  public:
    virtual HRESULT HandleMenuMsg(std::uint32_t uMsg, std::uintptr_t wParam,
                                  std::intptr_t lParam) = 0;
};

// IContextMenu3: the same with an answer.
class ContextMenu3 : public ContextMenu2 {
  public:
    virtual HRESULT HandleMenuMsg2(std::uint32_t uMsg, std::uintptr_t wParam, std::intptr_t lParam,
                                   std::intptr_t* result) = 0;
};

} // namespace shell
