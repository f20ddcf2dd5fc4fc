// The shell item context menu: filled by the item's menu object, tracked, and its command run.
#include "item_prop.h"

#include "ui/application_hint.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QtGlobal>

#include <cstring>
#include <string>

using namespace shell;

namespace itemprop {

namespace {

// ShowItemMenu sets the two menu flags and windowProc picks the message interface by them. g_menu2
// stays set when g_menu3 is, so menu-3 has to be tested first.
bool g_menu2 = false;
bool g_menu3 = false;
bool g_command19 = false;
MenuTracker g_tracker;

// Packs two 16-bit halves into one message parameter, low half first: makeWParam(0, 0xFFFF) is
// 0xFFFF0000, which windowProc splits again.
std::uintptr_t makeWParam(std::uint32_t low, std::uint32_t high) {
    return (low & 0xFFFF) | ((high & 0xFFFF) << 16);
}

// A command string of the object into a buffer of 260 characters, cut at its first NUL.
std::string commandString(ContextMenu& object, std::uintptr_t offset, std::uint32_t type) {
    // The call's result is ignored: the buffer starts zeroed, so a call that writes nothing yields
    // an empty string.
    char buffer[MAX_PATH] = {};
    (void)object.GetCommandString(offset, type, nullptr, buffer, MAX_PATH);
    // Ends the text even if the object filled the whole buffer.
    buffer[MAX_PATH - 1] = '\0';
    return std::string(buffer, strnlen(buffer, MAX_PATH));
}

// Builds the Qt menu of a filled popup menu; each command's action carries its identifier.
void buildMenu(QMenu& target, const PopupMenu& source, CallbackWindow& window) {
    for (const MenuEntry& entry : source.entries) {
        if (entry.separator) {
            target.addSeparator();
            continue;
        }
        const QString text = QString::fromLocal8Bit(entry.text);
        QAction* action = nullptr;
        if (entry.subMenu) {
            QMenu* sub = target.addMenu(text);
            // The recursion also connects the submenu's own signals, so each level reports its
            // opening and its hovered items itself.
            buildMenu(*sub, *entry.subMenu, window);
            action = sub->menuAction();
        } else {
            action = target.addAction(text);
            // The identifier stored here is what RunItemMenu reads back as the chosen command.
            // Submenu actions get none.
            action->setData(entry.id);
        }
        action->setEnabled(entry.enabled);
        if (entry.isDefault) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
    }
    // The menu's own messages go to the callback window, as the system sends them to a
    // tracked menu's owner. Nothing may leave a signal handler.
    auto send = [&window](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
        try {
            window.windowProc(message, wParam, lParam);
        } catch (const std::exception& e) {
            qCritical("%s", e.what());
        }
    };
    // The menu's address stands in for the menu handle in these messages.
    QObject::connect(&target, &QMenu::aboutToShow, &target, [&target, send] {
        send(WM_INITMENUPOPUP, reinterpret_cast<std::uintptr_t>(&target), 0);
    });
    QObject::connect(&target, &QMenu::hovered, &target, [&target, send](QAction* action) {
        const bool popup = action->menu() != nullptr;
        // A submenu is sent as item 0, for which windowProc leaves the hint unchanged.
        const std::uint32_t item = popup ? 0 : action->data().toUInt();
        send(WM_MENUSELECT, makeWParam(item, popup ? MF_POPUP : 0),
             reinterpret_cast<std::intptr_t>(&target));
    });
}

} // namespace

bool menu2Flag() {
    return g_menu2;
}
bool menu3Flag() {
    return g_menu3;
}
bool command19Flag() {
    return g_command19;
}

void setMenuTracker(MenuTracker tracker) {
    // An empty tracker brings back QMenu::exec.
    g_tracker = std::move(tracker);
}

CallbackWindow::CallbackWindow(ContextMenu* createParam) {
    // Sends itself the creation message, so the menu object is stored by the same path that
    // windowProc serves.
    windowProc(WM_CREATE, 0, reinterpret_cast<std::intptr_t>(createParam));
}

std::intptr_t CallbackWindow::windowProc(std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam) {
    switch (message) {
    case WM_CREATE:
        m_userData = reinterpret_cast<ContextMenu*>(lParam);
        return 0;
    case WM_INITMENUPOPUP:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        // The flags, not the object's type, decide the branch. With a flag set, a missing object
        // throws; an object lacking the interface is passed over.
        if (g_menu3) {
            if (!m_userData)
                throw AssertionFailed("NIL Context Menu!", 340);
            std::intptr_t result = 0;
            if (auto* menu3 = dynamic_cast<ContextMenu3*>(m_userData))
                (void)menu3->HandleMenuMsg2(message, wParam, lParam, &result);
        } else if (g_menu2) {
            if (!m_userData)
                throw AssertionFailed("NIL Context Menu!", 352);
            if (auto* menu2 = dynamic_cast<ContextMenu2*>(m_userData))
                (void)menu2->HandleMenuMsg(message, wParam, lParam);
        }
        // The answer depends on the message alone: 1 for the draw and measure messages, whether or
        // not an object handled them.
        return message == WM_INITMENUPOPUP ? 0 : 1;
    case WM_MENUSELECT: {
        const std::uint32_t item = wParam & 0xFFFF;
        const std::uint32_t flags = (wParam >> 16) & 0xFFFF;
        // This pair of values means the menu has closed; RunItemMenu sends it when the menu hides,
        // and the hint is cleared.
        if (flags == 0xFFFF && lParam == 0) {
            ApplicationHint::instance().setHint(QString());
        } else if (item >= 1 && m_userData) {
            // The object counts its commands from 0 while the menu's identifiers start at
            // FirstCommand (1), so item 5 is asked for as offset 4. The hint joins verb and help
            // text with a bar.
            const std::string verb = commandString(*m_userData, item - 1, GCS_VERBA);
            const std::string help = commandString(*m_userData, item - 1, GCS_HELPTEXTA);
            ApplicationHint::instance().setHint(QString::fromLocal8Bit(verb + "|" + help));
        }
        return 0;
    }
    default:
        return 0; // DefWindowProc
    }
}

bool RunItemMenu(const std::shared_ptr<ContextMenu>& menu, OwnerWindow owner, const QPoint& point) {
    bool result = false;
    // Cleared before anything can fail, so that an early return does not leave the previous menu's
    // answer behind.
    g_command19 = false;
    PopupMenu popup;
    if (!menu || Failed(menu->QueryContextMenu(popup, 0, FirstCommand, LastCommand, QueryFlags)))
        return result;
    // Declared before the Qt menu so that it is destroyed after it: the menu's handlers refer to
    // this window.
    CallbackWindow window(menu.get());
    // From here on success is the default: closing the menu without a choice also returns true.
    // Only a failed InvokeCommand turns it to false.
    result = true;

    std::uint32_t chosen = 0;
    {
        // The inner scope ends the Qt menu before the chosen command is invoked; only its
        // identifier is carried out.
        QMenu tracked;
        tracked.setObjectName(QStringLiteral("ItemMenu"));
        tracked.setAccessibleName(QStringLiteral("Item context menu"));
        buildMenu(tracked, popup, window);
        QObject::connect(&tracked, &QMenu::aboutToHide, &tracked,
                         [&window] { window.windowProc(WM_MENUSELECT, makeWParam(0, 0xFFFF), 0); });
        QAction* action = g_tracker ? g_tracker(tracked, point) : tracked.exec(point);
        // A submenu's action is no command, so chosen stays 0, the value for no choice.
        if (action && !action->menu())
            chosen = action->data().toUInt();
        // A replaced tracker may return with the menu still showing; hiding it also sends the
        // closing message that clears the hint.
        if (tracked.isVisible())
            tracked.hide();
    }
    // This command is not invoked: the flag tells the caller it was chosen, and the result stays
    // true.
    if (chosen == ReportedCommand) {
        g_command19 = true;
    } else if (chosen != 0) {
        CMINVOKECOMMANDINFO info;
        info.cbSize = 36;
        info.hwnd = owner;
        // The verb is passed as an offset from FirstCommand, as in the help lookup: identifier 5
        // becomes 4.
        info.lpVerb = chosen - 1;
        info.nShow = SW_SHOWNORMAL;
        result = Succeeded(menu->InvokeCommand(info));
    }
    return result;
}

ItemMenuResult ShowItemMenu(ShellFolder& folder, const CPidl* items, std::uint32_t count,
                            OwnerWindow owner, const QPoint& point) {
    // Both flags are reset for each menu, or a plain menu object would be treated by the
    // interfaces of the one before.
    g_menu2 = false;
    g_menu3 = false;
    // The destructor restores the cursor on every way out, the early return included. Override
    // cursors stack in Qt, so each set needs its restore.
    struct Hourglass {
        Hourglass() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
        ~Hourglass() { QApplication::restoreOverrideCursor(); }
    } hourglass;

    std::shared_ptr<ContextMenu> menu;
    if (Failed(folder.GetContextMenuOf(owner, count, items, &menu)) || !menu)
        return {};
    // Looks for the richest interface the object offers; menu-3 is tried only on an object that
    // has menu-2. The flags must be set before RunItemMenu, whose window reads them while the menu
    // is open.
    if (auto menu2 = std::dynamic_pointer_cast<ContextMenu2>(menu)) {
        menu = menu2;
        g_menu2 = true;
        if (auto menu3 = std::dynamic_pointer_cast<ContextMenu3>(menu2)) {
            menu = menu3;
            g_menu3 = true;
        }
    }
    ItemMenuResult result;
    result.success = RunItemMenu(menu, owner, point);
    // Copied after RunItemMenu has returned, since that call clears and sets the flag.
    result.command19 = g_command19;
    return result;
}

} // namespace itemprop
