// The host's folder menu: what it offers from the registry store, and what its commands start.
#include "platform/desktop.h"
#include "platform/process_start.h"
#include "shell/host_item_menu.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

using namespace shell;
using Strings = std::vector<std::string>;

namespace {

// Reduces a menu entry to the two values the tests compare, so a whole menu can be checked against
// a list in one step.
struct Entry {
    std::uint32_t id;
    std::string text;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries(const PopupMenu& menu) {
    std::vector<Entry> out;
    for (const MenuEntry& e : menu.entries)
        out.push_back({e.id, e.text});
    return out;
}

class HostItemMenuTest : public ::testing::Test {
  protected:
    testsupport::TempDrives drives;
    std::string registryFile;
    std::vector<std::pair<std::string, Strings>> started;
    Strings opened;
    // What the start handler reports back. The attempt is recorded in started either way.
    bool startWorks = true;

    void SetUp() override {
        drives.addDrive('E');
        drives.addDrive('P');
        drives.makeTree("E:\\", {"my folder\\"});
        registryFile = drives.base() + "/registry.txt";
        platform::setProgramStartHandler([this](const std::string& p, const Strings& a) {
            started.emplace_back(p, a);
            return startWorks;
        });
        platform::setShellOpenHandler([this](const std::string& p) { opened.push_back(p); });
    }
    void TearDown() override {
        // The handlers from SetUp capture this fixture, which is destroyed after the test, so they
        // must not stay installed.
        platform::setProgramStartHandler({});
        platform::setShellOpenHandler({});
    }
    // Writes the command line to the registry file that menuOf reads. A failed ASSERT leaves only
    // this helper; the test itself runs on with the failure recorded.
    void enable(const char* key, const std::string& line) {
        platform::RegistryStore store(registryFile);
        platform::OpenedKey created;
        ASSERT_TRUE(platform::succeeded(store.openOrCreateKey(key, created)));
        ASSERT_TRUE(platform::succeeded(store.setDefaultValue(key, line)));
    }
    HostItemMenu menuOf(Strings paths) {
        return HostItemMenu(std::move(paths), platform::RegistryStore(registryFile));
    }
    // The verb field carries either a command number or the address of a verb text, which is why
    // it is an integer wide enough for a pointer.
    static HRESULT invoke(HostItemMenu& menu, std::uintptr_t verb) {
        CMINVOKECOMMANDINFO info;
        info.lpVerb = verb;
        info.nShow = SW_SHOWNORMAL;
        return menu.InvokeCommand(info);
    }
};

TEST_F(HostItemMenuTest, OffersOpenAndRenameAndTheVerbsWhileEnabled) {
    HostItemMenu menu = menuOf({"E:\\my folder"});
    PopupMenu popup;
    // Identifiers are the first one, 1, plus the command's offset. Rename has offset 18, hence 19.
    // The return value is the highest offset used plus one, which is also 19.
    EXPECT_EQ(menu.QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_EXPLORE | CMF_CANRENAME), 19);
    EXPECT_EQ(entries(popup), (std::vector<Entry>{{1, "&Open"}, {19, "Rena&me"}}));
    EXPECT_TRUE(popup.entries[0].isDefault);

    // The same menu object is asked again, so it has to notice keys written after it was built.
    // The two verbs fill identifiers 2 and 3, and Rename keeps 19 whether they are there or not.
    enable(platform::regkeys::CopyCommand, "\"P:\\Vekador.exe\" \"%1\" \"copy\"");
    enable(platform::regkeys::PasteCommand, "\"P:\\Vekador.exe\" \"%1\" \"paste\"");
    PopupMenu full;
    menu.QueryContextMenu(full, 0, 1, 0x7FFF, CMF_EXPLORE | CMF_CANRENAME);
    EXPECT_EQ(
        entries(full),
        (std::vector<Entry>{{1, "&Open"}, {2, "Vekador"}, {3, "VekadorPaste"}, {19, "Rena&me"}}));

    // Without the rename flag, with the default only, or with too few identifiers.
    for (const auto& [flags, last, count] :
         {std::tuple{CMF_EXPLORE, 0x7FFFu, 3u}, std::tuple{CMF_DEFAULTONLY, 0x7FFFu, 1u},
          std::tuple{CMF_CANRENAME, 10u, 3u}}) {
        // Open and the two verbs make 3 when Rename is not asked for. With 10 as the last
        // identifier Rename's 19 does not fit, which gives 3 again.
        PopupMenu some;
        menu.QueryContextMenu(some, 0, 1, last, flags);
        EXPECT_EQ(some.entries.size(), count) << flags;
    }
}

TEST_F(HostItemMenuTest, VerbsStartTheirCommandLineWithTheFolderAsOneArgument) {
    enable(platform::regkeys::CopyCommand, "\"P:\\Vekador.exe\" \"%1\" \"copy\"");
    HostItemMenu menu = menuOf({"E:\\my folder"});
    PopupMenu popup;
    menu.QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_EXPLORE);
    EXPECT_EQ(invoke(menu, HostItemMenu::CopyCommand), S_OK);
    ASSERT_EQ(started.size(), 1u);
    // The program path is translated to the host directory behind the drive, while the folder
    // argument keeps its Windows form.
    EXPECT_EQ(started[0].first, drives.hostRoot('P') + "/Vekador.exe");
    EXPECT_EQ(started[0].second, (Strings{"E:\\my folder", "copy"}));

    // By its verb text too; a program that cannot start is a failure.
    startWorks = false;
    EXPECT_EQ(invoke(menu, reinterpret_cast<std::uintptr_t>("vekador")), E_FAIL);
    // The failed start was attempted, so the handler was called a second time.
    EXPECT_EQ(started.size(), 2u);
    // Not offered, so not run.
    EXPECT_EQ(invoke(menu, HostItemMenu::PasteCommand), E_INVALIDARG);
}

TEST_F(HostItemMenuTest, OpenGoesToTheDesktopOpenerAndRenameIsLeftToTheCaller) {
    HostItemMenu menu = menuOf({"E:\\my folder"});
    PopupMenu popup;
    menu.QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_EXPLORE | CMF_CANRENAME);
    EXPECT_EQ(invoke(menu, HostItemMenu::OpenCommand), S_OK);
    // The opener receives a host path, and it is a separate handler, so started stays empty.
    EXPECT_EQ(opened, (Strings{drives.hostRoot('E') + "/my folder"}));
    EXPECT_EQ(invoke(menu, HostItemMenu::RenameCommand), E_NOTIMPL);
    EXPECT_TRUE(started.empty());
}

TEST_F(HostItemMenuTest, CommandStringsAreCutToTheBuffer) {
    HostItemMenu menu = menuOf({"E:\\my folder"});
    PopupMenu popup;
    menu.QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_EXPLORE | CMF_CANRENAME);
    char buffer[260];
    // Commands are named here by offset, not by menu identifier: 0 is Open, whose identifier is 1,
    // and 18 is Rename, whose identifier is 19.
    EXPECT_EQ(menu.GetCommandString(0, GCS_VERBA, nullptr, buffer, sizeof buffer), S_OK);
    EXPECT_STREQ(buffer, "open");
    EXPECT_EQ(menu.GetCommandString(18, GCS_HELPTEXTA, nullptr, buffer, sizeof buffer), S_OK);
    EXPECT_STREQ(buffer, "Renames the selected item.");
    // The size includes the terminator, so 3 leaves room for two letters.
    EXPECT_EQ(menu.GetCommandString(0, GCS_VERBA, nullptr, buffer, 3), S_OK);
    EXPECT_STREQ(buffer, "op");
    // Offset 5 belongs to no command. Validation answers that with S_FALSE and needs no buffer,
    // while asking for its text is an error.
    EXPECT_EQ(menu.GetCommandString(5, GCS_VALIDATEA, nullptr, nullptr, 0), S_FALSE);
    EXPECT_EQ(menu.GetCommandString(5, GCS_VERBA, nullptr, buffer, sizeof buffer), E_INVALIDARG);
}

struct ArgumentsCase {
    const char* line;
    Strings expected;
};

class CommandArguments : public ::testing::TestWithParam<ArgumentsCase> {};

// The line is split before %1 is replaced, so the space in "E:\a b" does not break the argument,
// even where %1 has no quotes around it.
TEST_P(CommandArguments, SplitAndSubstitute) {
    EXPECT_EQ(HostItemMenu::commandArguments(GetParam().line, "E:\\a b"), GetParam().expected);
}

// Empty quotes still count as an argument, several spaces separate just once, and %1 is also
// replaced inside a longer word.
INSTANTIATE_TEST_SUITE_P(Lines, CommandArguments,
                         ::testing::Values(ArgumentsCase{"\"P:\\Vekador.exe\" \"%1\" \"paste\"",
                                                         {"P:\\Vekador.exe", "E:\\a b", "paste"}},
                                           ArgumentsCase{"P:\\v.exe %1", {"P:\\v.exe", "E:\\a b"}},
                                           ArgumentsCase{"\"P:\\my prog.exe\"  \"\" --to=%1",
                                                         {"P:\\my prog.exe", "", "--to=E:\\a b"}},
                                           ArgumentsCase{"", {}}));

} // namespace
