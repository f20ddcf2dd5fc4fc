/*
 * Keeps a list of recent texts and mirrors it into two menus: entries in Menuitem after the ">>>"
 * submenu, and matching "remove" entries at the submenu's end. Each change edits items and then
 * calls refreshmenu, which rebuilds both sets of entries and writes the list file. Menuitem and
 * programFolder have to be set before loadhistory, which creates the submenu and reads the two
 * limits and then the list. Without a Menuitem the list is still kept and written, just not shown.
 */
#include "custom_history.h"
#include "platform/ascii_text.h"

#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "toolkit/myfiletools.h"

#include <QAction>
#include <QMenu>

#include <charconv>

namespace {

using platform::lowerAZ;

// A whole number as the form library reads one: optional blanks and sign, decimal digits or
// "$"/"0x" and hex digits, nothing after.
bool parseWholeNumber(const std::string& text, int& out) {
    // "12", "$1F" (31) and " -0x10" (-16) are read; "12 " and "$" are not. On failure out is left
    // as it was.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    // Read into 64 bits because the sign is applied afterwards: for -2147483648 the digits alone
    // give 2147483648, which no int holds.
    long long value = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, last, value, base);
    if (ec != std::errc() || ptr != last)
        return false;
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Menu captions show "&" as it is written.
QString caption(const std::string& text) {
    // Qt takes a single "&" in a menu text as the mark of a shortcut letter; doubled, it is shown
    // as one.
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()))
        .replace("&", "&&");
}

// Widths are 16-bit unsigned numbers: below zero they wrap to large ones.
unsigned width16(int w) {
    // A maxitemlen of 5 gives the remove entries 5 - 7 = -2, which becomes 65534.
    return static_cast<unsigned>(w) & 0xFFFFu;
}

} // namespace

TMYcustomhistory::TMYcustomhistory(platform::DialogService& dialogs, QObject* parent)
    : QObject(parent), m_dialogs(dialogs) {}

std::string TMYcustomhistory::filePath(const std::string& name) const {
    // "C:\V" and "C:\V\" both give "C:\V\files.his".
    std::string folder = programFolder;
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder + name;
}

bool TMYcustomhistory::readLimit(const std::string& name, int& limit, int fallback) {
    const std::string path = filePath(name);
    // Set first, so that the limit has a usable value on each way out. A missing file is normal
    // and silent, and a text that is no number only warns; both count as success.
    limit = fallback;
    if (!platform::fileExists(path))
        return true;
    std::string bytes;
    if (!platform::succeeded(platform::readWholeFile(path, bytes))) {
        toolkit::errormsg(m_dialogs, "Cannot open file " + path);
        return false;
    }
    const auto lines = platform::textLines(bytes);
    int value = 0;
    if (lines.empty() || !parseWholeNumber(lines.front(), value)) {
        m_dialogs.message(platform::MsgKind::Warning, "Invalid number in " + name);
        return true;
    }
    limit = value;
    return true;
}

void TMYcustomhistory::loadhistory() {
    // The submenu is built once and reused by later loads. Its fixed entries end with the
    // separator m_lastFixed, behind which refreshmenu removes and adds the "remove" entries.
    if (!m_historymenu && Menuitem) {
        m_historymenu = new QMenu(">>>", Menuitem);
        m_historymenu->setObjectName("historymenu");
        m_historymenu->addAction("HISTORY MENU:");
        m_historymenu->addSeparator();
        connect(m_historymenu->addAction("Set &max. history items"), &QAction::triggered, this,
                [this] { setmaxhist(); });
        m_historymenu->addSeparator();
        connect(m_historymenu->addAction("Set ma&x. length per item"), &QAction::triggered, this,
                [this] { setmaxitemlen(); });
        m_historymenu->addSeparator();
        connect(m_historymenu->addAction("Remove ALL history"), &QAction::triggered, this,
                [this] { removeall(); });
        m_lastFixed = m_historymenu->addSeparator();
        Menuitem->addMenu(m_historymenu);
    }
    // Stopping here leaves the items, the menus and the list file as they were, since refreshmenu
    // is not reached.
    if (!readLimit(maxhistname, maxhist, 10))
        return;
    if (!readLimit(maxitemlenname, maxitemlen, 2000))
        return;
    items.clear();
    const std::string path = filePath(histname);
    if (platform::fileExists(path)) {
        std::string bytes;
        if (!platform::succeeded(platform::readWholeFile(path, bytes))) {
            toolkit::errormsg(m_dialogs, "Cannot open file " + path);
            // Going on to refreshmenu would write the now empty list over the file that could not
            // be read.
            return;
        }
        items = platform::textLines(bytes);
    }
    refreshmenu();
}

bool TMYcustomhistory::writeList() {
    std::string bytes;
    // One item per line, the form that loadhistory splits again with textLines. An empty list
    // makes an empty file.
    for (const auto& item : items)
        bytes += item + "\r\n";
    const std::string path = filePath(histname);
    if (!platform::succeeded(platform::replaceFileAtomically(path, bytes))) {
        toolkit::errormsg(m_dialogs, "Cannot create file " + path);
        return false;
    }
    return true;
}

void TMYcustomhistory::refreshmenu() {
    if (Menuitem && m_historymenu) {
        // Whatever follows the submenu's own entry is taken for a history entry and removed, so
        // other entries of this menu must stand before it. actions() gives a copy, so removing
        // does not disturb the loop. If the submenu is not in the menu, at is -1, and the test on
        // it keeps the loop from removing everything.
        auto entries = Menuitem->actions();
        const auto at = entries.indexOf(m_historymenu->menuAction());
        for (qsizetype i = at + 1; at >= 0 && i < entries.size(); ++i) {
            Menuitem->removeAction(entries[i]);
            // The rebuild may have been started by the click on one of these very entries, through
            // itemclick or removeitem. Deleting it at once would destroy the action while it is
            // still sending its signal.
            entries[i]->deleteLater();
        }
        auto fixed = m_historymenu->actions();
        const auto sep = fixed.indexOf(m_lastFixed);
        for (qsizetype i = sep + 1; sep >= 0 && i < fixed.size(); ++i) {
            m_historymenu->removeAction(fixed[i]);
            fixed[i]->deleteLater();
        }
        int made = 0;
        // Only the menus stop at maxhist. The list itself is not cut here, and writeList below
        // still writes all of it.
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (made >= maxhist) {
                m_dialogs.plain("count > maxhist??");
                break;
            }
            // The position is fixed when the entry is made and goes stale as soon as items
            // changes. That is why each change must be followed by a full rebuild.
            const int pos = static_cast<int>(i);
            QAction* entry =
                Menuitem->addAction(caption(toolkit::shortentext(items[i], width16(maxitemlen))));
            entry->setData(pos);
            connect(entry, &QAction::triggered, this, [this, pos] { itemclick(pos); });
            // The width is 7 less here, the length of "remove " with its blank.
            QAction* remove = m_historymenu->addAction(
                caption("remove " + toolkit::shortentext(items[i], width16(maxitemlen - 7))));
            remove->setData(pos);
            connect(remove, &QAction::triggered, this, [this, pos] { removeitem(pos); });
            ++made;
        }
    } else if (static_cast<long long>(items.size()) > maxhist) {
        m_dialogs.plain("count > maxhist??");
    }
    writeList();
}

void TMYcustomhistory::additem(const std::string& text) {
    // Upper and lower case count as the same text, and the new spelling wins: with "C:\Data" in
    // third place, adding "c:\data" removes the old entry and puts "c:\data" first. The list does
    // not grow then, so only the other branch cuts it.
    const std::string key = lowerAZ(text);
    std::ptrdiff_t found = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (lowerAZ(items[i]) == key)
            found = static_cast<std::ptrdiff_t>(i);
    if (found >= 0) {
        items.erase(items.begin() + found);
        items.insert(items.begin(), text);
    } else {
        items.insert(items.begin(), text);
        // A limit below zero, as a hand-edited limit file may hold, keeps nothing.
        const std::size_t keep = maxhist < 0 ? 0 : static_cast<std::size_t>(maxhist);
        // The newest stands first, so the oldest is cut: with a limit of 10 and 10 items the
        // insertion makes 11, and the one at index 10 goes.
        if (items.size() > keep)
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(keep));
    }
    refreshmenu();
}

void TMYcustomhistory::itemclick(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= items.size())
        return;
    // A copy, because additem moves the items about and a reference into the list would no longer
    // name this text. The handler is called after the item has moved to the front.
    const std::string text = items[static_cast<std::size_t>(position)];
    additem(text);
    if (Onitemclicked)
        Onitemclicked(this, text);
    else
        m_dialogs.plain("onitemclicked not assigned yet");
}

void TMYcustomhistory::removeitem(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= items.size())
        return;
    items.erase(items.begin() + position);
    refreshmenu();
}

void TMYcustomhistory::removeall() {
    if (items.empty()) {
        m_dialogs.plain("History is already empty!");
        return;
    }
    if (m_dialogs.askYesNo(platform::MsgKind::Warning,
                           "Really want to remove all history items??")) {
        items.clear();
        refreshmenu();
    }
}

void TMYcustomhistory::writeLimit(const std::string& name, int value) {
    const std::string path = filePath(name);
    if (!platform::succeeded(platform::replaceFileAtomically(path, std::to_string(value) + "\r\n")))
        m_dialogs.message(platform::MsgKind::Error,
                          "Unable to save max history file " + path + "!!");
}

void TMYcustomhistory::setLimit(const std::string& title, const std::string& prompt, int upper,
                                int& limit, const std::string& fileName, bool alwaysRefresh) {
    // Serves both limits. A cancelled box, a text that is no number, or a number outside 0 to
    // upper leaves the limit and its file unchanged; 0 itself is allowed. alwaysRefresh is for the
    // item length, which changes the captions even when no item is dropped.
    const auto answer = m_dialogs.inputBox(title, prompt, std::to_string(limit));
    if (!answer)
        return;
    int value = 0;
    if (!parseWholeNumber(*answer, value)) {
        m_dialogs.message(platform::MsgKind::Error, "Invalid number!!");
        return;
    }
    if (value < 0 || value > upper) {
        m_dialogs.message(platform::MsgKind::Error,
                          "Number must be between 0 and " + std::to_string(upper));
        return;
    }
    limit = value;
    if (alwaysRefresh) {
        refreshmenu();
    } else if (items.size() > static_cast<std::size_t>(value)) {
        // Cuts the oldest items before the rebuild, which would otherwise find more than maxhist
        // and say so. Going from 10 to 3 with 5 items keeps the first 3.
        items.resize(static_cast<std::size_t>(value));
        refreshmenu();
    }
    // The new limit is already in force; if its file cannot be written, the error is shown and the
    // limit still holds for this session.
    writeLimit(fileName, value);
}

void TMYcustomhistory::setmaxhist() {
    setLimit("Set maximum history items",
             "Give maximum history items (max. " + std::to_string(MaxHistLimit) + ")", MaxHistLimit,
             maxhist, maxhistname, false);
}

void TMYcustomhistory::setmaxitemlen() {
    setLimit("Set maximum length of one history item",
             "Give maximum length of one history item (max. " + std::to_string(MaxItemLenLimit) +
                 ")",
             MaxItemLenLimit, maxitemlen, maxitemlenname, true);
}
