#pragma once
#include "shell/context_menu.h"
#include "shell/shell_folder.h"

#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

class QAction;
class QMenu;

// The shell's context menu of items (unit ItemProp): the item's menu object fills a popup
// menu, a hidden callback window hands the menu's messages back to the object and shows each
// command's help as the application hint, and the chosen command is invoked. One shell menu
// at a time, in the GUI thread.
namespace itemprop {

// Window messages the callback window handles.
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DRAWITEM = 0x002B;
constexpr std::uint32_t WM_MEASUREITEM = 0x002C;
constexpr std::uint32_t WM_INITMENUPOPUP = 0x0117;
constexpr std::uint32_t WM_MENUSELECT = 0x011F;
constexpr std::uint32_t MF_POPUP = 0x0010;

// Command identifiers asked of the menu object, the flags for QueryContextMenu and the
// identifier that is reported instead of invoked.
constexpr std::uint32_t FirstCommand = 1;
constexpr std::uint32_t LastCommand = 0x7FFF;
constexpr std::uint32_t QueryFlags = shell::CMF_EXPLORE | shell::CMF_CANRENAME; // 0x14
constexpr std::uint32_t TrackFlags = 0x102; // TPM_RETURNCMD + TPM_RIGHTBUTTON
constexpr std::uint32_t ReportedCommand = 19;

// The assertion a callback window without a menu object fails with: the text, and the line
// of the unit that raised it (340 with menu-3, 352 with menu-2).
class AssertionFailed : public std::logic_error {
  public:
    AssertionFailed(const char* text, int line) : std::logic_error(text), m_line(line) {}
    [[nodiscard]] int line() const { return m_line; }

  private:
    int m_line;
};

struct ItemMenuResult {
    bool success = false;
    bool command19 = false; // the user chose the command of identifier 19
};

// ShowItemMenu: the menu of count items of folder, at a screen point.
ItemMenuResult ShowItemMenu(shell::ShellFolder& folder, const shell::CPidl* items,
                            std::uint32_t count, shell::OwnerWindow owner, const QPoint& point);
// RunItemMenu: fills, tracks and runs the menu of a menu object.
bool RunItemMenu(const std::shared_ptr<shell::ContextMenu>& menu, shell::OwnerWindow owner,
                 const QPoint& point);

// The process-wide state of the current menu.
[[nodiscard]] bool menu2Flag();
[[nodiscard]] bool menu3Flag();
[[nodiscard]] bool command19Flag();

// The hidden window that owns a tracked menu (class "ItemPropMenuCallbackHelper", title
// "ItemPropCallbackProcessor"). Its user-data slot holds the menu object from WM_CREATE on.
class CallbackWindow {
  public:
    static constexpr const char* ClassName = "ItemPropMenuCallbackHelper";
    static constexpr const char* Title = "ItemPropCallbackProcessor";

    // Creation with the menu object as parameter (WM_CREATE stores it).
    explicit CallbackWindow(shell::ContextMenu* createParam);
    std::intptr_t windowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    [[nodiscard]] shell::ContextMenu* userData() const { return m_userData; }
    void setUserData(shell::ContextMenu* object) { m_userData = object; }

  private:
    shell::ContextMenu* m_userData = nullptr;
};

// How a built menu is tracked (TrackPopupMenuEx): shows it at the point and answers the chosen
// action, nullptr when nothing was chosen. QMenu::exec unless replaced (tests script it).
using MenuTracker = std::function<QAction*(QMenu& menu, const QPoint& point)>;
void setMenuTracker(MenuTracker tracker);

} // namespace itemprop
