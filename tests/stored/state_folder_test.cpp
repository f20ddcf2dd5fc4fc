#include "stored/state_folder.h"

#include "platform/file_system.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace stored;

namespace {

bool isFolder(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A program folder on drive E and a user folder (not yet made) on drive U.
class StateFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        drives.addDrive('E');
        drives.addDrive('U');
        drives.makeTree("E:\\", {"bin\\"});
        program = drives.host("E:\\bin\\Vekador");
        user = drives.host("U:\\config\\vekador");
    }
    static bool yes(const std::string&) { return true; }
    static bool no(const std::string&) { return false; }

    testsupport::TempDrives drives;
    std::string program;
    std::string user;
};

TEST_F(StateFolder, AWritableProgramFolderKeepsTheFilesAndMakesNoUserFolder) {
    EXPECT_EQ(stateFolderOf(program, yes, user), drives.host("E:\\bin"));
    EXPECT_EQ(settingsHostPathOf(program, yes, user), drives.host("E:\\bin\\Vekador.ini"));
    EXPECT_FALSE(isFolder(drives.host("U:\\config")));
}

TEST_F(StateFolder, AnUnwritableProgramFolderSendsTheFilesToTheUserFolderMadeWhenMissing) {
    std::string asked;
    const auto writable = [&](const std::string& folder) {
        asked = folder;
        return false;
    };
    EXPECT_EQ(stateFolderOf(program, writable, user), user);
    EXPECT_EQ(asked, drives.host("E:\\bin"));
    EXPECT_TRUE(isFolder(user)); // with its missing parent
    // Made already: used as it is.
    EXPECT_EQ(settingsHostPathOf(program, no, user), user + "/Vekador.ini");
}

TEST_F(StateFolder, TheWindowAndVekrunFindTheSameSettingsFile) {
    const std::string vekrun = drives.host("E:\\bin\\vekrun");
    EXPECT_EQ(windowProgramBeside(vekrun), program);
    for (const auto& writable : {FolderWritableTest(yes), FolderWritableTest(no)})
        EXPECT_EQ(settingsHostPathOf(windowProgramBeside(vekrun), writable, user),
                  settingsHostPathOf(program, writable, user));
}

TEST_F(StateFolder, TheDefaultTestFollowsTheReadOnlyRule) {
    drives.makeTree("E:\\", {"ro\\", "file"});
    EXPECT_TRUE(folderTakesNewFiles(drives.host("E:\\bin")));
    ASSERT_EQ(platform::setReadOnly("E:\\ro", true), platform::WinError::Success);
    EXPECT_FALSE(folderTakesNewFiles(drives.host("E:\\ro"))); // even for root
    EXPECT_FALSE(folderTakesNewFiles(drives.host("E:\\missing")));
    EXPECT_FALSE(folderTakesNewFiles(drives.host("E:\\file")));
    EXPECT_EQ(stateFolderOf(drives.host("E:\\ro\\Vekador"), folderTakesNewFiles, user), user);
    ASSERT_EQ(platform::setReadOnly("E:\\ro", false), platform::WinError::Success);
}

TEST(StateFolderNames, TheSettingsFileIsNamedAfterTheProgram) {
    const struct {
        std::string program;
        std::string name;
    } cases[] = {
        {"/usr/bin/Vekador", "Vekador.ini"},
        {"/opt/v.1/Vekador", "Vekador.ini"},
        {"/opt/v/Vek.bin", "Vek.ini"},
        {"C:\\p\\Vekador.exe", "Vekador.ini"},
        {"C:Vek.exe", "Vek.ini"},
        {"Vekador", "Vekador.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingsFileName(c.program), c.name) << c.program;
}

TEST(StateFolderNames, TheSettingsPathJoinsFolderAndNameWithOneBackslash) {
    EXPECT_EQ(settingsPathIn("C:\\root\\.config\\vekador", "C:\\usr\\bin\\Vekador"),
              "C:\\root\\.config\\vekador\\Vekador.ini");
    EXPECT_EQ(settingsPathIn("C:\\", "C:\\Vekador.exe"), "C:\\Vekador.ini");
}

TEST(StateFolderNames, TheUserFolderIsTheConfigurationFolders) {
    // Test mains point XDG_CONFIG_HOME at a folder of the tests' own.
    EXPECT_EQ(userStateFolder(), std::string(VEK_TEST_CONFIG_HOME) + "/vekador");
}

} // namespace
