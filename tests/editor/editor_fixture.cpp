/*
 * Sets up the drives, settings and callbacks an editor window is tested with. SetUp fills deps,
 * and makeWindow passes it to the window, whose requests then end in the fixture's lists and
 * counters. The settings and the open flag are global, so TearDown puts back the saved settings
 * and clears the flag.
 */
#include "editor_fixture.h"

#include "run/run_state.h"

#include <QListWidget>

namespace editortest {

// The path is stored before the handler runs, so a handler that reads it sees the new folder;
// setting the same path again still raises the change.
void FakeTree::setPath(const std::string& p) {
    path = p;
    if (onChange)
        onChange();
}

void FakeTree::setUpdAutoThread(bool on) {
    watching = on;
}

void FakeTree::setReadOnly(bool on) {
    readOnly = on;
}

void FakeTree::RefreshTree() {
    refreshes.push_back(state());
}

void EditorTest::SetUp() {
    drives.addDrive('D');
    drives.makeTree("D:\\", {"Projects\\"});
    m_savedSettings = TSettings;
    TSettings = stored::Settings{};
    TSettings.projectlocation = "D:\\Projects";
    runwide.editoropen = false;
    deps.dialogs = &dialogs;
    deps.addToHistories = [this](const std::string& p) { histories.push_back(p); };
    deps.openrunform = [this](const std::string& p) { runs.push_back(p); };
    deps.helpContents = [this] { ++helps; };
    deps.showMain = [this] { ++mainShown; };
    deps.hideMain = [this] { ++mainHidden; };
    deps.folderTree = [this](QWidget* parent) {
        auto made = std::make_unique<FakeTree>(parent);
        // Kept before ownership passes to the caller, and replaced when another tree is made.
        tree = made.get();
        return made;
    };
}

void EditorTest::TearDown() {
    TSettings = m_savedSettings;
    runwide.editoropen = false;
}

std::unique_ptr<TprojecteditF> EditorTest::makeWindow() {
    return std::make_unique<TprojecteditF>(deps);
}

void EditorTest::setItems(TprojecteditF& w, const std::vector<std::string>& list) {
    for (const auto& item : list)
        w.appendItem(item);
}

std::vector<std::string> EditorTest::items(TprojecteditF& w) {
    std::vector<std::string> out;
    for (int i = 0; i < w.itemCount(); ++i)
        out.push_back(w.itemAt(i));
    return out;
}

} // namespace editortest
