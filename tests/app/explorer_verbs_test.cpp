/*
 * Checks the menu switch that puts the copy and paste folder verbs into a file-backed registry
 * store and into the file managers' own action files. A table of cases prepares the registry and
 * the Enable setting, starts the logic, clicks once and compares settings, menu check, dialogs,
 * statuses and keys. Preparation has to come before startLogic(), which takes the settings from
 * P:\Vekador.ini. Further tests cover starting, obstacles in the file managers' folders, the
 * summary text and how switches reach the settings file. The logic works on the global TSettings
 * record, which the test with two windows swaps by hand.
 */
#include "app/explorer_verbs.h"
#include "app_fixture.h"
#include "platform/profile.h"
#include "platform/registry_store.h"
#include "stored/settings.h"

#include <filesystem>
#include <fstream>
#include <tuple>

namespace apptest {
namespace {

using platform::regkeys::CopyCommand;
using platform::regkeys::PasteCommand;

// What the registry holds before the click. CopyOnly has the copy command without the paste
// command, and Unwritable means a store whose file cannot be created.
enum class Reg { None, Both, CopyOnly, Unwritable };

// One click on the switch and what must follow. The messages are dialogs and the statuses are
// status lines, both compared in order and in full, so an empty list means that none may appear.
struct VerbCase {
    const char* name;
    Reg registry;
    bool enabledBefore;
    std::vector<std::string> messages;
    std::vector<std::string> statuses;
    bool copyAfter;
    bool pasteAfter;
};

// With the C++ escapes resolved, the stored text has two backslashes after P: and quotes around
// each of its three parts. The comparison is exact, so the doubling is part of what is expected.
const std::string CopyLine = "\"P:\\\\Vekador.exe\" \"%1\" \"copy\"";
const std::string PasteLine = "\"P:\\\\Vekador.exe\" \"%1\" \"paste\"";

// AppFixture already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one. The TEST_F tests on this fixture have no parameter
// and must not call GetParam().
class ExplorerVerbsTest : public AppFixture, public ::testing::WithParamInterface<VerbCase> {};

TEST_P(ExplorerVerbsTest, SwitchesTheVerbsWithItsMessages) {
    const auto& c = GetParam();
    // /dev/null is a device and not a folder, so nothing can be created below it. The path has to
    // change before the store and the logic are made from it.
    if (c.registry == Reg::Unwritable)
        registryFile = "/dev/null/vekador/registry.txt";
    platform::RegistryStore store(registryFile);
    platform::OpenedKey opened;
    // The text "old copy" marks the key as older than the click, which shows later whether
    // enabling overwrote it.
    if (c.registry == Reg::Both || c.registry == Reg::CopyOnly) {
        ASSERT_EQ(store.openOrCreateKey(CopyCommand, opened), platform::WinError::Success);
        ASSERT_EQ(store.setDefaultValue(CopyCommand, "old copy"), platform::WinError::Success);
    }
    if (c.registry == Reg::Both) {
        ASSERT_EQ(store.openOrCreateKey(PasteCommand, opened), platform::WinError::Success);
    }
    drives.writeFile("P:\\Vekador.ini",
                     std::string("[Explorer]\r\nEnable=") + (c.enabledBefore ? "1" : "0") + "\r\n");
    startLogic();
    // Drops anything shown during the start, so the comparison below sees only the dialogs of the
    // click.
    dialogs.clear();

    logic->ExpEnableMIClick();

    EXPECT_EQ(TSettings.explorerenabled, !c.enabledBefore);
    EXPECT_EQ(port.checks[static_cast<int>(app::MenuCheck::ExpEnable)], !c.enabledBefore);
    EXPECT_EQ(dialogs.texts(), c.messages);
    EXPECT_EQ(port.statuses, c.statuses);
    EXPECT_EQ(store.keyExists(CopyCommand), c.copyAfter);
    // The verb key is checked as well as the command key below it, so a switch-off that left a
    // bare verb behind would fail.
    EXPECT_EQ(store.keyExists(platform::regkeys::CopyVerb), c.copyAfter);
    EXPECT_EQ(store.keyExists(PasteCommand), c.pasteAfter);
    EXPECT_EQ(store.keyExists(platform::regkeys::PasteVerb), c.pasteAfter);
    if (c.registry == Reg::None && !c.enabledBefore) {
        EXPECT_EQ(store.defaultValue(CopyCommand), CopyLine);
        EXPECT_EQ(store.defaultValue(PasteCommand), PasteLine);
    }
    if (c.registry == Reg::Both && !c.enabledBefore) {
        EXPECT_EQ(store.defaultValue(CopyCommand), "old copy"); // left alone
    }
    // Switched off, the store keeps no empty keys above the verbs.
    if (c.enabledBefore) {
        EXPECT_FALSE(store.keyExists("folder"));
    }
    // The file-manager actions follow the switch.
    if (c.registry != Reg::Unwritable) {
        // This holds in enableBothThere too: there both registry keys are only reported as
        // present, yet the actions must be published.
        EXPECT_EQ(desktop::FileManagerActions(places).allPublished(deps().programHostPath),
                  !c.enabledBefore);
    }
}

// Expected once for each verb whose key is missing at the switch-off: twice in disableNone, once
// in disableCopyOnly. In the latter the copy key still goes, but no "Explorer disabled" status
// follows.
const std::string Already = "Explorer was disabled already";

// The two verbs are handled one by one: in enableCopyThere the copy key is only reported, while
// the paste key is created and "Explorer enabled" follows. The case names become part of the test
// names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExplorerVerbsTest,
    ::testing::Values(
        VerbCase{"enableFresh",
                 Reg::None,
                 false,
                 {},
                 {"key created", "paste key created", "Explorer enabled"},
                 true,
                 true},
        VerbCase{"enableBothThere",
                 Reg::Both,
                 false,
                 {"copy was enabled already in explorer!! EXIT",
                  "paste was enabled already in explorer!! EXIT"},
                 {},
                 true,
                 true},
        VerbCase{"enableCopyThere",
                 Reg::CopyOnly,
                 false,
                 {"copy was enabled already in explorer!! EXIT"},
                 {"paste key created", "Explorer enabled"},
                 true,
                 true},
        VerbCase{"disableBoth", Reg::Both, true, {}, {"Explorer disabled"}, false, false},
        VerbCase{"disableNone", Reg::None, true, {Already, Already}, {}, false, false},
        VerbCase{"disableCopyOnly", Reg::CopyOnly, true, {Already}, {}, false, false},
        VerbCase{"enableUnwritable",
                 Reg::Unwritable,
                 false,
                 {"Could not enable explorer!", "copy keyname not current???",
                  "Could not enable explorer!", "paste keyname not current???"},
                 {},
                 false,
                 false}),
    [](const auto& tp) { return std::string(tp.param.name); });

// No click happens here: the start alone has to publish the actions, and without a dialog.
TEST_F(ExplorerVerbsTest, StartPublishesMissingActionsWhenTheVerbsAreOn) {
    drives.writeFile("P:\\Vekador.ini", "[Explorer]\r\nEnable=1\r\n");
    startLogic();
    EXPECT_TRUE(desktop::FileManagerActions(places).allPublished(deps().programHostPath));
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(ExplorerVerbsTest, StartLeavesActionsAloneWhenTheVerbsAreOff) {
    startLogic();
    EXPECT_FALSE(desktop::FileManagerActions(places).allPublished(deps().programHostPath));
}

TEST_F(ExplorerVerbsTest, DisablingKeepsParentKeysThatHoldSomethingElse) {
    platform::RegistryStore store(registryFile);
    platform::OpenedKey opened;
    ASSERT_EQ(store.openOrCreateKey("folder\\shell\\Other\\command", opened),
              platform::WinError::Success);
    drives.writeFile("P:\\Vekador.ini", "[Explorer]\r\nEnable=0\r\n");
    startLogic();
    // The first click turns the verbs on and the second turns them off. The Other key keeps
    // folder\shell in place, whereas the table's switch-off cases leave no folder key at all.
    logic->ExpEnableMIClick();
    logic->ExpEnableMIClick();
    EXPECT_FALSE(store.keyExists(platform::regkeys::CopyVerb));
    EXPECT_TRUE(store.keyExists("folder\\shell\\Other\\command"));
}

TEST_F(ExplorerVerbsTest, FileManagerProblemsAreShownInTheirWords) {
    const desktop::FileManagerActions actions(places);
    std::filesystem::create_directories(places.dataHome + "/nautilus/scripts");
    // A script from another hand at the very path the Nautilus verb needs; it must be reported and
    // kept.
    std::ofstream(actions.nautilusScriptPath(false)) << "#!/bin/sh\necho mine\n";
    std::filesystem::create_directories(places.configHome + "/Thunar");
    // This is well-formed XML, so only its root element is wrong. That element stands on the
    // second line, which is the line number in the expected message.
    std::ofstream(actions.thunarActionsPath()) << "<?xml version=\"1.0\"?>\n<menu/>\n";
    // A plain file under the name of Nemo's folder makes creating that folder fail with "Not a
    // directory".
    std::ofstream(places.dataHome + "/nemo") << "a file where a folder belongs";
    startLogic();
    dialogs.clear();
    logic->ExpEnableMIClick();
    // The three problems are gathered into one dialog, a line for each, followed by the summary.
    // Dolphin and Caja still get their verbs, so one obstacle does not stop the others.
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.texts()[0],
              actions.nautilusScriptPath(false) +
                  " was not written by Vekador; it was left unchanged.\n"
                  "Could not create the folder " +
                  places.dataHome + "/nemo: Not a directory\nThunar's action file " +
                  actions.thunarActionsPath() +
                  " could not be read (the root element is <menu>, not <actions> (line 2)); it "
                  "was left unchanged.\n"
                  "The folder verbs are in Dolphin and Caja; they are not in Nautilus, Nemo and "
                  "Thunar.");
    // The Enable item names them beside its check mark, until the verbs are switched off.
    EXPECT_EQ(port.verbsMissing, (std::vector<std::string>{"Nautilus", "Nemo", "Thunar"}));
    // Switching off meets the foreign script and the unreadable Thunar file again, but has nothing
    // to say about Nemo. The dialogs were not cleared in between, hence back().
    logic->ExpEnableMIClick();
    EXPECT_TRUE(port.verbsMissing.empty());
    EXPECT_EQ(dialogs.texts().back(),
              actions.nautilusScriptPath(false) +
                  " was not written by Vekador; it was left unchanged.\nThunar's action file " +
                  actions.thunarActionsPath() +
                  " could not be read (the root element is <menu>, not <actions> (line 2)); it "
                  "was left unchanged.");
}

TEST(VerbsWhere, NamesTheFileManagersWithAndWithoutTheVerbs) {
    using P = std::vector<std::pair<std::string, bool>>;
    const P all{{"Dolphin", true}, {"Nautilus", true}, {"Thunar", true}};
    const P some{{"Dolphin", true}, {"Nautilus", true}, {"Thunar", false}};
    const P none{{"Dolphin", false}, {"Thunar", false}};
    // The second argument tells whether the verbs are switched on. The text is empty when the file
    // managers agree with the switch (all with true, none with false) and otherwise names where
    // the verbs are, are not, or still are.
    EXPECT_EQ(app::verbsWhereText(all, true), "");
    EXPECT_EQ(app::verbsWhereText(some, true),
              "The folder verbs are in Dolphin and Nautilus; they are not in Thunar.");
    EXPECT_EQ(app::verbsWhereText(none, true), "No file manager has the folder verbs.");
    EXPECT_EQ(app::verbsWhereText(none, false), "");
    EXPECT_EQ(app::verbsWhereText(all, false),
              "The folder verbs are still in Dolphin, Nautilus and Thunar.");
}

TEST_F(ExplorerVerbsTest, SwitchesReachTheSettingsFileAtOnce) {
    drives.writeFile("P:\\Vekador.ini", "[Explorer]\r\nEnable=0\r\n");
    startLogic();
    // Reads the file and not the record in memory. The fallback "missing" keeps an absent key from
    // passing for "0".
    auto stored = [](const char* key) {
        return platform::getPrivateProfileString("Explorer", key, "missing", "P:\\Vekador.ini");
    };
    logic->ExpEnableMIClick();
    logic->AutocloseMIClick();
    logic->memsrcMIClick();
    EXPECT_EQ(stored("Enable"), "1");
    EXPECT_EQ(stored("Autoclose"), "1");
    EXPECT_EQ(stored("Remember source"), "1");
    logic->ExpEnableMIClick();
    logic->AutocloseMIClick();
    logic->memsrcMIClick();
    EXPECT_EQ(stored("Enable"), "0");
    EXPECT_EQ(stored("Autoclose"), "0");
    EXPECT_EQ(stored("Remember source"), "0");
    // Only the switches: the other settings still wait for the close.
    EXPECT_EQ(readP("Vekador.ini").find("[Help]"), std::string::npos);
    EXPECT_EQ(dialogs.count(), 0u);
}

// Two main windows on one settings file: a paste from a file manager leaves a second one open.
// Each is its own process with its own settings record; the test swaps the record in for the
// window that acts. B turns the verbs off and closes; A, closed later, must not turn them on
// again, and the next start leaves them off.
TEST_F(ExplorerVerbsTest, TwoMainWindowsKeepEachOthersSettings) {
    drives.writeFile("P:\\Vekador.ini", "[Explorer]\r\nEnable=1\r\n");
    startLogic(); // window A
    ASSERT_TRUE(TSettings.explorerenabled);
    // Taken while the verbs are on, this copy stands for the memory of A's process, which never
    // learns of B's changes.
    const stored::Settings recordOfA = TSettings;

    FakePort portB;
    QMenu editMenuB;
    QMenu runMenuB;
    TMYcustomhistory editB(dialogs);
    TMYcustomhistory runB(dialogs);
    // Gives B's histories their own menus and the file names editfiles.his, editmax.his and
    // editmaxlen.his, and likewise for run.
    for (auto [history, menu, name] :
         {std::tuple{&editB, &editMenuB, "edit"}, std::tuple{&runB, &runMenuB, "run"}}) {
        history->Menuitem = menu;
        history->histname = std::string(name) + "files.his";
        history->maxhistname = std::string(name) + "max.his";
        history->maxitemlenname = std::string(name) + "maxlen.his";
    }
    app::MainLogic windowB(deps(), portB, editB, runB);
    windowB.FormCreate();
    windowB.ExpEnableMIClick();
    ASSERT_FALSE(TSettings.explorerenabled);
    // Changed in memory only, so it is closeMain() that has to bring it to the file.
    TSettings.defaultdest = "D:\\fromB";
    windowB.closeMain();

    // A's record still says that the verbs are on and knows nothing of D:\fromB. If closing wrote
    // the whole record back, both of B's changes would be lost; the checks below expect A to add
    // just its own project location.
    TSettings = recordOfA;
    logic->setProjectLocation("D:\\fromA");
    logic->closeMain();

    EXPECT_EQ(platform::getPrivateProfileString("Explorer", "Enable", "", "P:\\Vekador.ini"), "0");
    EXPECT_EQ(
        platform::getPrivateProfileString("Destination", "Default location", "", "P:\\Vekador.ini"),
        "D:\\fromB");
    EXPECT_EQ(platform::getPrivateProfileString("Projects", "Location", "", "P:\\Vekador.ini"),
              "D:\\fromA");
    for (const std::string& text : dialogs.texts())
        EXPECT_EQ(text.find("Unable"), std::string::npos) << text;

    // A new process begins with a fresh record, so what the next start finds can come only from
    // the file.
    TSettings = stored::Settings{};
    startLogic(); // the next start
    EXPECT_FALSE(TSettings.explorerenabled);
    EXPECT_FALSE(desktop::FileManagerActions(places).allPublished(deps().programHostPath));
}

TEST_F(ExplorerVerbsTest, AutoCloseAndRememberSourceFlipWithTheirStatus) {
    startLogic();
    logic->AutocloseMIClick();
    logic->memsrcMIClick();
    EXPECT_TRUE(TSettings.autoclose);
    EXPECT_TRUE(TSettings.remembersource);
    // Only auto close is flipped back, so the remaining Memsrc check shows that the two switches
    // are independent.
    logic->AutocloseMIClick();
    EXPECT_FALSE(TSettings.autoclose);
    EXPECT_FALSE(port.checks[static_cast<int>(app::MenuCheck::Autoclose)]);
    EXPECT_TRUE(port.checks[static_cast<int>(app::MenuCheck::Memsrc)]);
    EXPECT_EQ(port.statuses,
              (std::vector<std::string>{"Auto close enabled", "Remember source enabled",
                                        "Auto close disabled"}));
}

} // namespace
} // namespace apptest
