/*
 * Checks which folder holds the program's settings: the program's own folder or the user's. The
 * fixture's tests map drives E and U to temporary host folders and compare host paths.
 * stateFolderOf gets the writability test as a function, so most cases choose its answer freely,
 * while one test passes the real folderTakesNewFiles. The StateFolderNames tests need no drives,
 * as they compare texts, and the last of them depends on the environment that the test main sets
 * before the tests run.
 */
#include "stored/state_folder.h"

#include "platform/file_system.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace stored;

namespace {

// A missing path answers false, since stat fails and the mode is then not looked at. stat follows
// links, so a link to a folder counts as a folder.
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
        // A portable copy: its settings file stands beside it.
        drives.makeTree("E:\\", {"portable\\Vekador.ini"});
        // Only the settings file was made: the program itself does not exist on the drive, as
        // these tests need no more than its path.
        program = drives.host("E:\\portable\\Vekador");
        // Neither this folder nor its parent config is made here, so a test can tell whether the
        // call under test made them.
        user = drives.host("U:\\config\\vekador");
    }
    // Fixed answers for the writability test. They ignore the folder, so the outcome does not
    // depend on the host's permissions.
    static bool yes(const std::string&) { return true; }
    static bool no(const std::string&) { return false; }

    testsupport::TempDrives drives;
    // Both are host paths with "/", the form that stateFolderOf takes and answers.
    std::string program;
    std::string user;
};

TEST_F(StateFolder, AWritableProgramFolderKeepsTheFilesAndMakesNoUserFolder) {
    EXPECT_EQ(stateFolderOf(program, yes, user), drives.host("E:\\portable"));
    EXPECT_EQ(settingsHostPathOf(program, yes, user), drives.host("E:\\portable\\Vekador.ini"));
    // Looks at the parent of the user folder, so that a half-made path is noticed too.
    EXPECT_FALSE(isFolder(drives.host("U:\\config")));
}

TEST_F(StateFolder, AnUnwritableProgramFolderSendsTheFilesToTheUserFolderMadeWhenMissing) {
    std::string asked;
    // Notes the folder it is asked about, so the test can check that the question concerns the
    // program's folder and not the path of the program file.
    const auto writable = [&](const std::string& folder) {
        asked = folder;
        return false;
    };
    // Must come before the settingsHostPathOf call below: this one finds no user folder and makes
    // it, the later one finds it there.
    EXPECT_EQ(stateFolderOf(program, writable, user), user);
    EXPECT_EQ(asked, drives.host("E:\\portable"));
    EXPECT_TRUE(isFolder(user)); // with its missing parent
    // Made already: used as it is.
    EXPECT_EQ(settingsHostPathOf(program, no, user), user + "/Vekador.ini");
}

TEST_F(StateFolder, TheWindowAndVekrunFindTheSameSettingsFile) {
    // vekrun lies in the same folder as the window program. windowProgramBeside changes the last
    // name only, so E:\portable\vekrun leads to E:\portable\Vekador.
    const std::string vekrun = drives.host("E:\\portable\\vekrun");
    EXPECT_EQ(windowProgramBeside(vekrun), program);
    // Both answers are tried, as the two programs must agree on the file beside them as well as on
    // the one in the user folder.
    for (const auto& writable : {FolderWritableTest(yes), FolderWritableTest(no)})
        EXPECT_EQ(settingsHostPathOf(windowProgramBeside(vekrun), writable, user),
                  settingsHostPathOf(program, writable, user));
}

// Where the state goes, by the kind of program folder (the folder takes new files in every case
// but the read-only portable one: root may write anywhere).
TEST_F(StateFolder, StateStaysBesideOnlyAPortableCopyAndABuildTree) {
    // CMakeCache.txt marks build as a build tree, and the program in build\src\app lies two levels
    // below that mark. usr\bin and build\bin each have a mark that would keep the state beside the
    // program, a settings file and the cache file, yet the cases expect the user folder for both
    // because they are bin folders.
    drives.makeTree("E:\\", {"build\\CMakeCache.txt", "build\\src\\app\\", "copy\\",
                             "usr\\local\\bin\\", "usr\\bin\\Vekador.ini",
                             "home\\me\\.local\\bin\\", "opt\\vek\\bin\\", "build\\bin\\"});
    const struct {
        const char* label;
        const char* program;
        bool writable;
        // True expects the program's own folder as the answer, false the user folder.
        bool beside;
    } cases[] = {
        {"portable copy", "E:\\portable\\Vekador", true, true},
        {"portable copy, read-only", "E:\\portable\\Vekador", false, false},
        {"build tree", "E:\\build\\src\\app\\Vekador", true, true},
        {"copy without settings", "E:\\copy\\Vekador", true, false},
        {"install prefix, run as root", "E:\\usr\\local\\bin\\Vekador", true, false},
        {"install prefix with an old settings file", "E:\\usr\\bin\\Vekador", true, false},
        {"user's own prefix", "E:\\home\\me\\.local\\bin\\Vekador", true, false},
        {"prefix below /opt", "E:\\opt\\vek\\bin\\Vekador", true, false},
        {"a bin folder in a build tree", "E:\\build\\bin\\Vekador", true, false},
    };
    for (const auto& c : cases) {
        const std::string host = drives.host(c.program);
        // Cuts the program's name off the host path: a path ending in /build/src/app/Vekador
        // leaves the one ending in /build/src/app.
        const std::string folder = host.substr(0, host.find_last_of('/'));
        const auto writable = [&](const std::string&) { return c.writable; };
        EXPECT_EQ(stateFolderOf(host, writable, user), c.beside ? folder : user) << c.label;
    }
    // The file system's root as the program's folder is no portable copy either.
    EXPECT_FALSE(stateBesideProgram("/Vekador"));
}

TEST_F(StateFolder, TheDefaultTestFollowsTheReadOnlyRule) {
    // ro gets a settings file, which makes it a portable copy. Its read-only state is then the
    // only reason for the user folder in the stateFolderOf check below. "file" is a plain file, to
    // show that an existing path which is no folder is refused.
    drives.makeTree("E:\\", {"ro\\Vekador.ini", "file"});
    EXPECT_TRUE(folderTakesNewFiles(drives.host("E:\\portable")));
    ASSERT_EQ(platform::setReadOnly("E:\\ro", true), platform::WinError::Success);
    EXPECT_FALSE(folderTakesNewFiles(drives.host("E:\\ro"))); // even for root
    EXPECT_FALSE(folderTakesNewFiles(drives.host("E:\\missing")));
    EXPECT_FALSE(folderTakesNewFiles(drives.host("E:\\file")));
    EXPECT_EQ(stateFolderOf(drives.host("E:\\ro\\Vekador"), folderTakesNewFiles, user), user);
    ASSERT_EQ(platform::setReadOnly("E:\\ro", false), platform::WinError::Success);
}

// The name starts after the last slash, backslash or drive colon, and its extension gives way to
// .ini. The dot in /opt/v.1/Vekador belongs to a folder and so cuts nothing, while C:Vek.exe gives
// Vek.ini.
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
