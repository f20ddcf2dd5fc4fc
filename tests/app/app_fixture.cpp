/*
 * Gives each test its own small world: temporary drives, reset settings and run state, two
 * histories, and recorders where windows would open. A test writes its files after SetUp and then
 * calls startLogic, which builds the logic from deps() and runs FormCreate. TearDown drops the
 * logic and takes out the process-wide hooks.
 */
#include "app_fixture.h"

#include "platform/desktop.h"
#include "platform/file_system.h"
#include "run/run_state.h"
#include "stored/settings.h"

#include <filesystem>

namespace apptest {

void AppFixture::SetUp() {
    drives.addDrive('P');
    drives.addDrive('D');
    // The settings and the run state are globals that outlive a test; without the reset, values
    // from the test before would carry over.
    TSettings = stored::Settings{};
    runwide = RunWideState{};
    registryFile = drives.base() + "/config/vekador/registry.txt";
    places.dataHome = drives.base() + "/xdg-data";
    places.configHome = drives.base() + "/xdg-config";
    editH = std::make_unique<TMYcustomhistory>(dialogs);
    editH->Menuitem = &editMenu;
    editH->histname = "editfiles.his";
    editH->maxhistname = "editmax.his";
    editH->maxitemlenname = "editmaxlen.his";
    runH = std::make_unique<TMYcustomhistory>(dialogs);
    runH->Menuitem = &runMenu;
    runH->histname = "runfiles.his";
    runH->maxhistname = "runmax.his";
    runH->maxitemlenname = "runmaxlen.his";
    // The handler holds this, so TearDown has to remove it before the fixture is gone.
    platform::setShellOpenHandler(
        [this](const std::string& target) { shellOpened.push_back(target); });
}

void AppFixture::TearDown() {
    logic.reset();
    platform::setShellOpenHandler({});
    // Cleared here and not in the tests that set it, so a test that stops halfway leaves no faults
    // to the next.
    platform::setFaultHook({});
    runwide = RunWideState{};
}

app::MainDeps AppFixture::deps() {
    app::MainDeps d;
    d.dialogs = &dialogs;
    d.programFile = "P:\\Vekador.exe";
    d.programHostPath = programFolderHost() + "/Vekador";
    d.registryFile = registryFile;
    d.places = places;
    d.openrunform = [this](run::MainWindowLink&, const std::string& file) {
        runsOpened.push_back(file);
    };
    d.openprojedit = [this](const std::string& file) { editsOpened.push_back(file); };
    d.openpasterun = [this](run::MainWindowLink& link, const std::string& source,
                            const std::string& target) {
        pastes.emplace_back(source, target);
        // Noted during the call, because the mode can be off again by the time the test looks.
        pastemodeDuringPaste = runwide.pastemode;
        // Plays the run window that closes the main window itself after a completed paste with
        // Auto close. A test turns runWindowClosesMain off to see what the logic does alone.
        if (pasteCompletes && runwide.pastemode && TSettings.autoclose && runWindowClosesMain)
            link.closeMain();
        return pasteCompletes;
    };
    return d;
}

app::MainLogic& AppFixture::startLogic() {
    logic = std::make_unique<app::MainLogic>(deps(), port, *editH, *runH);
    // The handlers reach the logic through the fixture's pointer when clicked, so after a second
    // startLogic they use the new one.
    editH->Onitemclicked = [this](TMYcustomhistory*, const std::string& t) {
        logic->MYeditHitemclicked(t);
    };
    runH->Onitemclicked = [this](TMYcustomhistory*, const std::string& t) {
        logic->MYrunHitemclicked(t);
    };
    logic->FormCreate();
    return *logic;
}

bool AppFixture::existsP(const std::string& name) const {
    return std::filesystem::exists(programFolderHost() + "/" + name);
}

} // namespace apptest
