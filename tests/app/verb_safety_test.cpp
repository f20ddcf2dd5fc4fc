// The copy and paste verbs with folders no Windows path can name, the remembered folder kept
// through a full disk, the registry store that cannot be read, and the start-up error.
#include "app/command_line.h"
#include "app_fixture.h"
#include "platform/registry_store.h"
#include "stored/settings.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace apptest {
namespace {

namespace fs = std::filesystem;

class VerbSafety : public AppFixture {
  protected:
    // Runs one program start. The arguments follow a program name at index 0, as in a real argv,
    // and the pointers refer to the strings in args, which outlive the call. The tests here expect
    // false after both copy and paste.
    bool start(const std::vector<std::string>& args) {
        std::vector<const char*> argv{"Vekador"};
        for (const auto& a : args)
            argv.push_back(a.c_str());
        return logic->dispatch(app::commandLineOf(static_cast<int>(argv.size()), argv.data()));
    }
    // Gives the raw text with its \r\n, so that a partly rewritten file would show.
    std::string remembered() { return readP("copiedfolder.tmp"); }
};

// The folder is a host path and not a Windows one, since these are folders that have no Windows
// name.
struct UnnamedCase {
    const char* name;
    std::string folder;    // "@D" stands for the host root of drive D
    // Differs from folder only where a control character is made visible: the line feed appears as
    // <0A>.
    std::string shown;     // how the box shows it, "@D" as above
    bool noDriveC = false; // C: unmapped, so that no drive holds the host root
};

class UnnamedFolder : public VerbSafety, public ::testing::WithParamInterface<UnnamedCase> {
  protected:
    // The base sets up the drives first. The map is then copied, changed and installed again, so
    // the other drives stay mapped.
    void SetUp() override {
        VerbSafety::SetUp();
        if (GetParam().noDriveC) {
            auto map = platform::drives();
            map.unmap('C');
            platform::installDriveMap(map);
        }
    }
    // rfind with position 0 tests for a prefix. In "@D/src\dir" the first two characters give way
    // to the host folder of D, and the backslash stays a plain character of the name.
    std::string expand(const std::string& text) const {
        return text.rfind("@D", 0) == 0 ? drives.hostRoot('D') + text.substr(2) : text;
    }
};

TEST_P(UnnamedFolder, CopyStoresNothingAndSaysWhy) {
    const auto& c = GetParam();
    // D:\Other really exists, so storing the path with the line feed as it is would leave a line
    // that names a real folder.
    drives.makeTree("D:\\", {"src\\", "Other\\"});
    fs::create_directories(expand(c.folder));
    // An earlier folder is remembered first, so that an emptied or overwritten file can be told
    // from an untouched one.
    drives.writeFile("P:\\copiedfolder.tmp", "D:\\Before\r\n");
    startLogic();
    EXPECT_FALSE(start({expand(c.folder), "copy"}));
    EXPECT_EQ(remembered(), "D:\\Before\r\n");
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"Cannot remember " + expand(c.shown) +
                                       ": no Windows path can name this folder (it lies on no "
                                       "drive, or a name in it holds \"\\\" or a control "
                                       "character). Nothing remembered."});
    EXPECT_TRUE(logic->ended());
}

TEST_P(UnnamedFolder, PasteMakesNothingAndSaysWhy) {
    const auto& c = GetParam();
    drives.makeTree("D:\\", {"src\\sub\\", "Other\\"});
    fs::create_directories(expand(c.folder));
    drives.writeFile("P:\\copiedfolder.tmp", "D:\\src\r\n");
    drives.writeFile("P:\\Vekador.ini", "[Explorer]\r\nEnable=1\r\n");
    startLogic();
    // Taken after the odd folder has been made on drive D, so that it does not count as a change.
    const auto before = drives.listTree("D:\\");
    EXPECT_FALSE(start({expand(c.folder), "paste"}));
    EXPECT_TRUE(pastes.empty());
    EXPECT_EQ(drives.listTree("D:\\"), before);
    ASSERT_EQ(dialogs.count(), 1u);
    // Only the beginning is compared. The reason after the colon is left open, and the whole text
    // is printed if the check fails.
    EXPECT_EQ(dialogs.texts().front().rfind("Cannot paste into " + expand(c.shown) + ": ", 0), 0u)
        << dialogs.texts().front();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnnamedFolder,
    ::testing::Values(UnnamedCase{"backslashInAName", "@D/src\\dir", "@D/src\\dir"},
                      UnnamedCase{"lineFeedInAName", "@D/line\nD:\\Other", "@D/line<0A>D:\\Other"},
                      UnnamedCase{"onNoDrive", "/proc/self", "/proc/self", true}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(VerbSafety, ARelativeFolderIsRememberedAsAFullPath) {
    drives.makeTree("D:\\", {"Data\\sub\\"});
    startLogic();
    // A relative name is resolved against the working directory of the process, which is a host
    // folder, yet the result must come back as a Windows path.
    ASSERT_EQ(chdir(drives.host("D:\\Data").c_str()), 0);
    EXPECT_FALSE(start({"sub", "copy"}));
    EXPECT_EQ(remembered(), "D:\\Data\\sub\r\n");
}

TEST_F(VerbSafety, AFullDiskDuringACopyStartKeepsTheFolderRememberedBefore) {
    drives.makeTree("D:\\", {"New\\"});
    drives.writeFile("P:\\copiedfolder.tmp", "D:\\Before\r\n");
    startLogic();
    const std::string host = drives.host("P:\\copiedfolder.tmp");
    // Writes to this one file fail with DiskFull while the hook lets all other operations through.
    // If the old text were given up before the new one is written, the earlier folder would be
    // lost.
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        return op == platform::FsOp::Write && path == host ? platform::WinError::DiskFull
                                                           : platform::WinError::Success;
    });
    EXPECT_FALSE(start({"D:\\New", "copy"}));
    // Cleared before the file is read back, and also because the hook refers to host, a local of
    // this test.
    platform::setFaultHook({});
    EXPECT_EQ(remembered(), "D:\\Before\r\n");
}

TEST_F(VerbSafety, ARegistryStoreThatCannotBeParsedIsNamedAndLeftAlone) {
    fs::create_directories(fs::path(registryFile).parent_path());
    const std::string text =
        "; Vekador registry store\r\n[folder\\shell\\Other]\r\nnot a key line\r\n";
    std::ofstream(registryFile, std::ios::binary) << text;
    startLogic();
    // Boxes from the start are dropped, so that the first text belongs to the menu click.
    dialogs.clear();
    logic->ExpEnableMIClick();
    ASSERT_FALSE(dialogs.texts().empty());
    EXPECT_EQ(dialogs.texts().front(), "The registry store " + registryFile +
                                           " cannot be read: line 3 is not understood (not a key "
                                           "line). The file is left as it is.");
    std::ifstream in(registryFile, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, text);
}

TEST(StartUpError, NamesTheProgramsFolder) {
    // The text names the folder, so the program's file name is cut off: /opt/vek/Vekador gives
    // /opt/vek.
    EXPECT_EQ(app::programFolderOnNoDriveText("/opt/vek/Vekador"),
              "The program's folder /opt/vek lies on no drive. Check the [Drives] section.");
}

} // namespace
} // namespace apptest
