// Windows path forms against the drive map: resolution, host translation and back.
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::DriveMap;

namespace {

// An absent result and an empty string are different answers, so a null expected value asks for an
// empty optional.
struct FullCase {
    const char* input;
    const char* expected; // nullptr: names nothing
};

// The current folder is D:\w\s for every case; C: is the host root.
class FullWindowsPath : public ::testing::TestWithParam<FullCase> {
  protected:
    // The order matters: the drive is mapped, the folder made, and only then can it become
    // current, since a missing folder is refused. Two levels below the root leave room to test
    // both a plain climb and one that goes too far.
    void SetUp() override {
        drives.addDrive('D');
        drives.makeTree("D:\\", {"w\\s\\"});
        ASSERT_EQ(platform::setCurrentFolder("D:\\w\\s"), platform::WinError::Success);
    }
    testsupport::TempDrives drives;
};

// The ASSERT on the optional must come before it is dereferenced, because reading an empty
// optional is undefined.
TEST_P(FullWindowsPath, ResolvesAsWindowsDoes) {
    const auto& c = GetParam();
    const auto got = platform::fullWindowsPath(c.input);
    if (!c.expected) {
        EXPECT_FALSE(got.has_value()) << c.input << " gave " << got.value_or("");
    } else {
        ASSERT_TRUE(got.has_value()) << c.input;
        EXPECT_EQ(*got, c.expected) << c.input;
    }
}

// A path with a drive but no leading backslash starts from that drive's current folder: D:x
// becomes D:\w\s\x, while C:, which was given none, yields C:\x. Climbing stops at the root, so
// four steps up from the two levels of D:\w\s followed by x end at D:\x. Q: has no host folder and
// still resolves, as this step works on spelling alone. Share paths, the empty string and a drive
// that is no letter give nothing.
INSTANTIATE_TEST_SUITE_P(
    Forms, FullWindowsPath,
    ::testing::Values(
        FullCase{"D:\\A\\b", "D:\\A\\b"}, FullCase{"d:\\a", "D:\\a"}, FullCase{"D:\\", "D:\\"},
        FullCase{"D:", "D:\\w\\s"}, FullCase{"d:", "D:\\w\\s"}, FullCase{"D:x", "D:\\w\\s\\x"},
        FullCase{"C:x", "C:\\x"}, FullCase{"C:", "C:\\"}, FullCase{"x", "D:\\w\\s\\x"},
        FullCase{"x\\y\\", "D:\\w\\s\\x\\y"}, FullCase{".", "D:\\w\\s"}, FullCase{"..", "D:\\w"},
        FullCase{"..\\x", "D:\\w\\x"}, FullCase{"..\\..\\..\\..\\x", "D:\\x"},
        FullCase{"\\x", "D:\\x"}, FullCase{"\\", "D:\\"}, FullCase{"D:\\a\\", "D:\\a"},
        FullCase{"D:\\a\\.\\b", "D:\\a\\b"}, FullCase{"D:\\a\\\\b", "D:\\a\\b"},
        FullCase{"D:/a/b", "D:\\a\\b"}, FullCase{"D:\\a\\..\\..\\..\\b", "D:\\b"},
        FullCase{"D:\\..", "D:\\"}, FullCase{"Q:\\x", "Q:\\x"}, FullCase{"q:\\x\\..\\y", "Q:\\y"},
        FullCase{"\\\\server\\share\\x", nullptr}, FullCase{"//server/share", nullptr},
        FullCase{"", nullptr}, FullCase{"1:\\x", nullptr},
        FullCase{"D:\\a b\\c.d.", "D:\\a b\\c.d."}));

// The expected text is appended to the drive's host folder, so "" stands for that folder itself,
// without a trailing slash.
struct HostCase {
    const char* input;
    const char* relative; // below D:'s host root; nullptr: names nothing
};

class ToHostPath : public ::testing::TestWithParam<HostCase> {
  protected:
    // The host folder differs with the temporary drive, so the one addDrive returns is kept as the
    // prefix of the expected results.
    void SetUp() override {
        root = drives.addDrive('D');
        drives.makeTree("D:\\", {"w\\"});
        ASSERT_EQ(platform::setCurrentFolder("D:\\w"), platform::WinError::Success);
    }
    testsupport::TempDrives drives;
    std::string root;
};

TEST_P(ToHostPath, StaysInsideTheDriveFolder) {
    const auto& c = GetParam();
    const auto got = platform::toHostPath(c.input);
    if (!c.relative) {
        EXPECT_FALSE(got.has_value()) << c.input;
        return;
    }
    ASSERT_TRUE(got.has_value()) << c.input;
    EXPECT_EQ(*got, root + c.relative) << c.input;
}

// Climbing is settled in Windows terms before the host folder is put in front. From D:\w, three
// steps up and etc\passwd become D:\etc\passwd, which lands below the drive's folder and not at
// the host's own /etc/passwd. Unlike the resolution above, this one needs a mapped drive, so Q:\x
// gives nothing.
INSTANTIATE_TEST_SUITE_P(Forms, ToHostPath,
                         ::testing::Values(HostCase{"D:\\", ""}, HostCase{"d:", "/w"},
                                           HostCase{"D:\\a\\b", "/a/b"},
                                           HostCase{"D:\\a\\b\\", "/a/b"}, HostCase{"f", "/w/f"},
                                           HostCase{"..\\..\\..\\etc\\passwd", "/etc/passwd"},
                                           HostCase{"D:\\..\\..\\x", "/x"}, HostCase{"\\x", "/x"},
                                           HostCase{"Q:\\x", nullptr},
                                           HostCase{"\\\\srv\\share", nullptr}));

TEST(ToHostPathOfC, CIsTheHostRootUnlessMapped) {
    testsupport::TempDrives drives;
    EXPECT_EQ(platform::toHostPath("C:\\tmp\\x").value_or(""), "/tmp/x");
    EXPECT_EQ(platform::toHostPath("c:\\").value_or(""), "/");
    // The length of 6 is needed: built from the bare literal, the string would end at the zero
    // byte and become the valid path C:\a.
    EXPECT_FALSE(platform::toHostPath(std::string("C:\\a\0b", 6)).has_value());
}

// This method expects a path that is already full. It refuses ".." where toHostPath would resolve
// it, so callers must resolve first.
TEST(HostPathOfFull, RefusesComponentsThatClimb) {
    DriveMap m;
    m.map('D', "/srv/d");
    EXPECT_EQ(m.hostPathOfFull("D:\\a\\b").value_or(""), "/srv/d/a/b");
    EXPECT_EQ(m.hostPathOfFull("d:\\").value_or(""), "/srv/d");
    EXPECT_FALSE(m.hostPathOfFull("D:\\..\\etc").has_value());
    // A forward slash inside a component would act as a separator on the host, so a/../../etc has
    // to be refused even though, split at backslashes alone, no component equals "..".
    EXPECT_FALSE(m.hostPathOfFull("D:\\a/../../etc").has_value());
    EXPECT_FALSE(m.hostPathOfFull("E:\\a").has_value());
    EXPECT_FALSE(m.hostPathOfFull("\\\\s\\x").has_value());
}

struct BackCase {
    const char* host;
    const char* expected; // nullptr: no drive holds it
};

class WindowsPathOf : public ::testing::TestWithParam<BackCase> {};

// The roots overlap on purpose: "/" holds every absolute path, and /media/usb is a textual prefix
// of /media/usb2. One root is given with a trailing slash and one letter in lower case, and
// neither may show in the result.
TEST_P(WindowsPathOf, LongestRootWins) {
    DriveMap m;
    m.map('c', "/");
    m.map('D', "/media/usb/");
    m.map('E', "/media/usb2");
    m.map('F', "/data/a");
    const auto& c = GetParam();
    const auto got = m.windowsPathOf(c.host);
    if (!c.expected) {
        EXPECT_FALSE(got.has_value()) << c.host;
    } else {
        EXPECT_EQ(got.value_or("(none)"), c.expected) << c.host;
    }
}

// A root matches only at a component boundary: /media/usb2/a/b belongs to E: and not to D:, and
// /media/usb2x falls back to C:. Dots and doubled slashes are removed before the search, so
// /x/../media/usb/y is found on D:. A host name containing a backslash has no Windows spelling,
// since it would read as two components.
INSTANTIATE_TEST_SUITE_P(
    Roots, WindowsPathOf,
    ::testing::Values(BackCase{"/media/usb/x", "D:\\x"}, BackCase{"/media/usb", "D:\\"},
                      BackCase{"/media/usb/", "D:\\"}, BackCase{"/media/usb2/a/b", "E:\\a\\b"},
                      BackCase{"/media/usb2x", "C:\\media\\usb2x"}, BackCase{"/data/a/b", "F:\\b"},
                      BackCase{"/data/ab", "C:\\data\\ab"}, BackCase{"/", "C:\\"},
                      BackCase{"/etc//passwd", "C:\\etc\\passwd"},
                      BackCase{"/x/../media/usb/y", "D:\\y"}, BackCase{"/tmp/a\\b", nullptr},
                      BackCase{"relative/x", nullptr}, BackCase{"", nullptr}));

// With no drive on "/" there is no fallback, so a path that merely begins with the same text, such
// as /srv/dx, is held by no drive.
TEST(WindowsPathOfWithoutC, HostPathsOutsideEveryDriveNameNothing) {
    DriveMap m;
    m.map('D', "/srv/d");
    EXPECT_EQ(m.windowsPathOf("/srv/d/x").value_or(""), "D:\\x");
    EXPECT_FALSE(m.windowsPathOf("/srv/dx").has_value());
    EXPECT_FALSE(m.windowsPathOf("/etc").has_value());
}

// An unusable letter or a relative root is dropped without an error, so a caller learns of it only
// through isMapped.
TEST(DriveMapLetters, CompareWithoutCaseAndRefuseNonLetters) {
    DriveMap m;
    m.map('e', "/srv/e/");
    EXPECT_EQ(m.hostRoot('E').value_or(""), "/srv/e");
    EXPECT_TRUE(m.isMapped('e'));
    m.map('1', "/x");
    m.map('G', "relative");
    EXPECT_FALSE(m.isMapped('1'));
    EXPECT_FALSE(m.isMapped('G'));
    m.unmap('E');
    EXPECT_FALSE(m.isMapped('e'));
}

TEST(CurrentFolder, FollowsSetCurrentFolderAndServesRelativePaths) {
    testsupport::TempDrives drives;
    drives.addDrive('D');
    drives.makeTree("D:\\", {"a\\b\\", "a\\b\\f.txt=x"});
    ASSERT_EQ(platform::setCurrentFolder("d:\\a\\b\\"), platform::WinError::Success);
    EXPECT_EQ(platform::currentFolder(), "D:\\a\\b");
    EXPECT_TRUE(platform::fileExists("f.txt"));
    EXPECT_TRUE(platform::folderExists(".."));
    // A missing folder, a file and an unmapped drive are each refused, and the last check shows
    // that a refusal leaves the previous current folder in force.
    EXPECT_NE(platform::setCurrentFolder("D:\\missing"), platform::WinError::Success);
    EXPECT_NE(platform::setCurrentFolder("D:\\a\\b\\f.txt"), platform::WinError::Success);
    EXPECT_NE(platform::setCurrentFolder("Q:\\"), platform::WinError::Success);
    EXPECT_EQ(platform::currentFolder(), "D:\\a\\b");
}

// The program keeps a current folder per drive, as Windows does, and never moves the process's
// working folder: a folder it shows never keeps a volume busy.
TEST(CurrentFolder, EachDriveKeepsItsOwnAndTheWorkingFolderStays) {
    testsupport::TempDrives drives;
    drives.addDrive('D');
    drives.addDrive('E');
    drives.makeTree("D:\\", {"a\\b\\", "a\\b\\f.txt=x"});
    drives.makeTree("E:\\", {"x\\", "x\\g.txt=y"});
    // Taken before either change of folder, so that the later comparison would notice a move of
    // the process itself.
    const auto working = std::filesystem::current_path();
    ASSERT_EQ(platform::setCurrentFolder("D:\\a\\b"), platform::WinError::Success);
    ASSERT_EQ(platform::setCurrentFolder("E:\\x"), platform::WinError::Success);
    EXPECT_EQ(std::filesystem::current_path(), working);
    EXPECT_EQ(platform::currentFolder(), "E:\\x");
    // E: is the current drive by now, yet D:f.txt still starts from the folder D: was left in. F:
    // was never given one and starts from its root.
    EXPECT_EQ(platform::fullWindowsPath("D:f.txt").value_or(""), "D:\\a\\b\\f.txt");
    EXPECT_EQ(platform::fullWindowsPath("g.txt").value_or(""), "E:\\x\\g.txt");
    EXPECT_EQ(platform::fullWindowsPath("F:h").value_or(""), "F:\\h");
    EXPECT_TRUE(platform::fileExists("D:f.txt"));
}

} // namespace
