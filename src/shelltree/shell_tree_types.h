#pragma once
#include <cstdint>
#include <functional>
#include <string>

class QString;

// The enumerations, events and fixed values of the shell folder tree.

class TShellNode;

enum class TFileSortOrder { so_Ascending, so_Descending };
// Used as the shell's column numbers 0 to 3.
enum class TFileSortType { so_Name = 0, so_Size = 1, so_Type = 2, so_Date = 3 };
enum class TPopupMenuMode { pmm_System, pmm_PopupMenu };

enum TVisOption : std::uint8_t { TF_FOLDERS = 1, TF_NONFOLDERS = 2, TF_HIDDEN = 4 };
// A set of TVisOption bits; shifted left by five it gives the SHCONTF enumeration flags.
using TVisOptions = std::uint8_t;

// The root choices; each stands for the special folder of its CSIDL (PIDL_USERDEFINED for the
// tree's own user root).
enum class TPidls {
    PIDL_DESKTOP,
    PIDL_PROGRAMS,
    PIDL_CONTROLS,
    PIDL_PRINTERS,
    PIDL_PERSONAL,
    PIDL_FAVORITES,
    PIDL_STARTUP,
    PIDL_RECENT,
    PIDL_SENDTO,
    PIDL_BITBUCKET,
    PIDL_STARTMENU,
    PIDL_DESKTOPDIRECTORY,
    PIDL_DRIVES,
    PIDL_NETWORK,
    PIDL_NETHOOD,
    PIDL_FONTS,
    PIDL_TEMPLATES,
    PIDL_USERDEFINED
};
// The CSIDL of a root choice; -1 for PIDL_USERDEFINED.
int csidlOf(TPidls pidl);

using TOnFileAddEvent =
    std::function<void(const std::string& Filename, std::uint32_t Attributes, bool& Allow)>;
using TOnDirAddEvent =
    std::function<void(const std::string& Dirname, std::uint32_t Attributes, bool& Allow)>;
using TOnPopupMenuEvent = std::function<void(TShellNode* Node, bool& Allow)>;
using TOnCheckBoxChangedEvent = std::function<void(TShellNode* Node, bool NewState)>;
using TSysCMenuPopupEvent = std::function<void(TShellNode* Node, std::uintptr_t& Menu)>;

// The tree view's own events, without a sender (the tree is the only sender there is).
using TTVChangedEvent = std::function<void(TShellNode* Node)>;
using TTVExpandingEvent = std::function<void(TShellNode* Node, bool& Allow)>;
using TTVCollapsingEvent = std::function<void(TShellNode* Node, bool& Allow)>;
using TTVEditingEvent = std::function<void(TShellNode* Node, bool& Allow)>;
using TTVEditedEvent = std::function<void(TShellNode* Node, QString& S)>;

// The private message other code sends to select a node by identifier (WM_USER + 2).
constexpr unsigned WM_SHELLTREE_SELECT = 0x0402;

// Change-notification filter bits (FILE_NOTIFY_CHANGE_*).
constexpr std::uint32_t FILE_NOTIFY_CHANGE_FILE_NAME = 1;
constexpr std::uint32_t FILE_NOTIFY_CHANGE_DIR_NAME = 2;
constexpr std::uint32_t FILE_NOTIFY_CHANGE_ATTRIBUTES = 4;
