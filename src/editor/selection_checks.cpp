#include "selection_checks.h"

#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "stored/project_file.h"
#include "stored/settings.h"
#include "toolkit/myfiletools.h"

#include <cstdint>

namespace editor {

namespace {

bool isLetterAZ(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the folder's own entries can be read to the end (a folder may open and still fail
// to list, as some kernel folders do); the size walk reports nothing on its own.
bool folderListable(const std::string& folder) {
    platform::DirListing listing(folder);
    platform::DirEntry entry;
    while (listing.next(entry)) {
    }
    return listing.isOpen() && listing.error() == platform::WinError::Success;
}

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void SelectionChecks::walkStatus(const char* heading, std::int64_t folders, const char* unit) {
    const std::int64_t now = steadyMs();
    if (now - m_statusShownMs < m_statusInterval.count())
        return;
    m_statusShownMs = now;
    m_view.setStatus(heading + toolkit::groupdigits(std::to_string(folders)) + unit);
}

void SelectionChecks::checkselsizeBClick() {
    m_view.setStatus("Checking selected size... please wait!");
    m_statusShownMs = steadyMs(); // the first text stays a moment
    std::int64_t sum = 0;
    std::int64_t walked = 0; // folders entered by the walks of the entries before this one
    for (int i = 0; i < m_view.itemCount(); ++i) {
        const std::string entry = m_view.itemAt(i);
        if (!platform::getFileAttributes(entry).exists()) {
            toolkit::errormsg(m_dialogs, "Item " + entry + " does not exist! Please check.");
            continue;
        }
        const char kind = toolkit::itemkind(entry);
        if (kind == 'd') {
            if (!folderListable(entry)) {
                toolkit::errormsg(m_dialogs,
                                  "Unable to detect size of item " + entry + ". Use explorer!");
                m_view.setStatus({});
                return;
            }
            std::int64_t entered = 0;
            const std::int64_t size = toolkit::foldersize(entry, [&](std::int64_t n) {
                entered = n;
                walkStatus("Checking selected size... ", walked + n, " folders");
            });
            sum += size;
            walked += entered;
        } else if (kind == 'f') {
            if (toolkit::filesizeofFull(entry) < 0) {
                toolkit::errormsg(m_dialogs, "FATAL ERROR: Unable to detect size of item " + entry +
                                                 ". Use explorer!");
                m_view.setStatus({});
                return;
            }
            sum += toolkit::filesizeof(entry);
        }
    }
    m_view.setCheckText(CheckLabel::selsizeL, toolkit::groupdigits(std::to_string(sum)) + " bytes");
    m_view.setStatus({});
}

void SelectionChecks::CheckDirCountBClick() {
    m_view.setStatus("Counting folders... please wait!");
    m_statusShownMs = steadyMs();
    std::int32_t n = 0;
    for (int i = 0; i < m_view.itemCount(); ++i) {
        const std::string entry = m_view.itemAt(i);
        if (toolkit::itemkind(entry) != 'd') {
            toolkit::errormsg(m_dialogs, "FATAL ERROR: item " + entry +
                                             " is not a valid folder! Please correct.");
            m_view.setStatus({});
            return;
        }
        // The listed folder is entered first and not counted.
        const std::int32_t below = toolkit::countfolders(entry, [&](std::int64_t entered) {
            walkStatus("Counting folders... ", n + entered - 1, "");
        });
        n += below;
    }
    m_view.setCheckText(CheckLabel::DirCountL, std::to_string(n));
    m_view.setStatus({});
}

void SelectionChecks::CheckactfreesizeBClick() {
    m_view.setStatus("Checking free size... please wait!");
    const std::string text = m_view.text(Field::destdriveC);
    const std::string chosen = text == stored::DefaultDestination ? TSettings.defaultdest : text;
    if (text.empty()) {
        m_dialogs.plain("Select destination drive first and make it ready!");
        m_view.setStatus({});
        return;
    }
    // No letter to take (an empty default destination, or a text that starts otherwise) is
    // reported as a drive that is not ready, without reading past the text.
    std::int64_t free = -1;
    if (!chosen.empty() && isLetterAZ(chosen[0]))
        free = platform::freeBytes(std::string(1, chosen[0]) + ":\\");
    if (free == -1) {
        toolkit::errormsg(m_dialogs, "Chosen destination drive invalid or not ready!");
        m_view.setStatus({});
        return;
    }
    m_view.setCheckText(CheckLabel::actfreesizeL,
                        toolkit::groupdigits(std::to_string(free)) + " bytes");
    m_view.setStatus({});
}

void SelectionChecks::CheckAllBClick() {
    checkselsizeBClick();
    CheckDirCountBClick();
    CheckactfreesizeBClick();
}

} // namespace editor
