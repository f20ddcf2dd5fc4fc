#pragma once
#include "app/custom_history.h"
#include "app/main_logic.h"
#include "platform/file_system.h"
#include "test_support/scripted_dialogs.h"
#include "test_support/temp_drives.h"

#include <QImage>
#include <QMenu>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace apptest {

// The window as the logic sees it, recording what it was told.
class FakePort : public app::MainWindowPort {
  public:
    void setStatus(const std::string& text) override { statuses.push_back(text); }
    void setChecked(app::MenuCheck item, bool checked) override {
        checks[static_cast<int>(item)] = checked;
    }
    void setExitShortcutEsc() override { escOnExit = true; }
    void showPicture(const QImage& p) override { picture = p; }
    void clearPicture() override { picture = QImage(); }
    void showMain() override { ++shown; }
    void hideMain() override { ++hidden; }
    void quitProgram(int code) override { quitCodes.push_back(code); }
    void setVerbsMissing(const std::vector<std::string>& managers) override {
        verbsMissing = managers;
    }

    std::vector<std::string> statuses;
    bool checks[4] = {false, false, false, false};
    bool escOnExit = false;
    QImage picture;
    int shown = 0;
    int hidden = 0;
    std::vector<int> quitCodes;
    std::vector<std::string> verbsMissing;
};

// A program folder on drive P:, a data drive D:, the histories on their own menus, the
// registry store and the file-manager places in the temporary tree, and recording windows.
class AppFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The logic after its start-up steps.
    app::MainLogic& startLogic();
    app::MainDeps deps();

    [[nodiscard]] std::string programFolderHost() const { return drives.hostRoot('P'); }
    [[nodiscard]] std::string readP(const std::string& name) const {
        return drives.readFile("P:\\" + name);
    }
    [[nodiscard]] bool existsP(const std::string& name) const;

    testsupport::TempDrives drives;
    testsupport::ScriptedDialogs dialogs;
    FakePort port;
    QMenu editMenu;
    QMenu runMenu;
    std::unique_ptr<TMYcustomhistory> editH;
    std::unique_ptr<TMYcustomhistory> runH;
    std::unique_ptr<app::MainLogic> logic;
    std::string registryFile;
    desktop::FileManagerPlaces places;

    // What the windows were asked to open.
    std::vector<std::string> runsOpened;
    std::vector<std::string> editsOpened;
    std::vector<std::pair<std::string, std::string>> pastes;
    bool pastemodeDuringPaste = false;
    bool pasteCompletes = true;      // the paste run's outcome
    bool runWindowClosesMain = true; // a completed paste run with Auto close closes the main window
    std::vector<std::string> shellOpened;
};

} // namespace apptest
