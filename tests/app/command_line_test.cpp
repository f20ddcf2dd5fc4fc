/*
 * Checks what is worked out from the command line and the environment before a window opens: the
 * Windows form of a path, the first two arguments, the answers to help and version, and whether a
 * display is missing. Except for the path cases, which need a mapped drive, the tests pass plain
 * values in and leave the process's own arguments and environment alone.
 */
#include "app/command_line.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ArgCase {
    const char* name;
    std::string given; // "@E" stands for the host root of drive E
    std::string expected;
};

class WindowsArgumentTest : public ::testing::TestWithParam<ArgCase> {};

TEST_P(WindowsArgumentTest, HostPathsBecomeWindowsPaths) {
    testsupport::TempDrives drives;
    // The host folder of the drive is known only now, so the table writes "@E" and the lines below
    // put the real root in its place.
    const std::string root = drives.addDrive('E');
    std::string given = GetParam().given;
    if (given.rfind("@E", 0) == 0)
        given = root + given.substr(2);
    if (given.rfind("file://@E", 0) == 0)
        given = "file://" + root + given.substr(9);
    EXPECT_EQ(app::windowsArgument(given).value_or("<none>"), GetParam().expected);
}

// The rows fix the edges: a final slash goes except at a drive root, "%20" in a URI becomes a
// blank, and a host path outside the mapped drives is put on C:. A host name with a backslash gets
// no answer, as the backslash would read as a separator in a Windows path.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsArgumentTest,
    ::testing::Values(
        ArgCase{"windowsPath", "D:\\Data", "D:\\Data"}, ArgCase{"windowsRoot", "E:\\", "E:\\"},
        ArgCase{"hostFolder", "@E/Data/Photos", "E:\\Data\\Photos"},
        ArgCase{"hostFolderTrailingSlash", "@E/Data/", "E:\\Data"},
        ArgCase{"hostDriveRoot", "@E", "E:\\"},
        ArgCase{"fileUri", "file://@E/My%20Data", "E:\\My Data"},
        ArgCase{"hostOutsideAnyDrive", "/definitely/not/mapped", "C:\\definitely\\not\\mapped"},
        ArgCase{"driveRelative", "E:Data", "E:\\Data"},
        ArgCase{"hostNameWithABackslash", "@E/a\\b", "<none>"},
        ArgCase{"controlCharacter", "@E/a\tb", "<none>"}, ArgCase{"empty", "", "<none>"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(CommandLineTest, TakesTheFirstTwoArgumentsAndTheVerbAsGiven) {
    const char* copyArgs[] = {"Vekador", "D:\\Data", "copy"};
    const auto copy = app::commandLineOf(3, copyArgs);
    EXPECT_EQ(copy.arg1, "D:\\Data");
    EXPECT_EQ(copy.arg2, "copy");
    const char* caseArgs[] = {"Vekador", "D:\\Data", "Copy"};
    // The verb keeps its case; "Copy" must not turn into "copy", which would start a different
    // action.
    EXPECT_EQ(app::commandLineOf(3, caseArgs).arg2, "Copy");
    const char* none[] = {"Vekador"};
    // The count includes the program's name, so 1 means no arguments and arg1 stays empty.
    EXPECT_TRUE(app::commandLineOf(1, none).arg1.empty());
}

// The option must match exactly and stand as its own argument: "--Help" and "D:\--help" get no
// answer.
TEST(CommandLineTest, HelpAndVersionAloneAreAnsweredWithoutAWindow) {
    const struct {
        std::vector<const char*> args;
        const char* starts; // nullptr: no answer, the window opens as before
    } cases[] = {
        {{"Vekador", "--help"}, "Usage: Vekador"},
        {{"Vekador", "-h"}, "Usage: Vekador"},
        {{"Vekador", "--version"}, "Vekador 2.0\n"},
        {{"Vekador"}, nullptr},
        {{"Vekador", "D:\\Data", "copy"}, nullptr},
        {{"Vekador", "D:\\--help"}, nullptr},
        {{"Vekador", "--Help"}, nullptr},
    };
    for (const auto& c : cases) {
        // These arrays have no closing null pointer as the argv of main has, so the function must
        // keep to the count.
        const auto answer = app::informationRequest(static_cast<int>(c.args.size()), c.args.data());
        // Stops at a wrong outcome, since the answer is dereferenced below and must hold a value
        // there.
        ASSERT_EQ(answer.has_value(), c.starts != nullptr) << c.args.back();
        if (c.starts) {
            // Only the beginning is compared, so the rest of the usage text can change freely.
            EXPECT_EQ(answer->rfind(c.starts, 0), 0u) << *answer;
        }
    }
}

// An empty variable counts as unset. In a list of platforms one that needs no display is enough:
// "wayland;offscreen" is fine, "wayland;xcb" is not. What follows a colon, as in
// "vnc:size=800x600", does not count as part of the name.
TEST(CommandLineTest, NoDisplayIsToldBeforeQtStartsOnlyWhenTheWindowNeedsOne) {
    const struct {
        const char* platform; // QT_QPA_PLATFORM; nullptr: unset
        const char* display;
        const char* wayland;
        bool missing;
    } cases[] = {
        {nullptr, nullptr, nullptr, true},
        {"", "", "", true},
        {"xcb", nullptr, nullptr, true},
        {"wayland;xcb", "", nullptr, true},
        {"wayland-egl", nullptr, nullptr, true},
        {nullptr, ":0", nullptr, false},
        {nullptr, nullptr, "wayland-0", false},
        {"xcb", ":99", nullptr, false},
        {"offscreen", nullptr, nullptr, false},
        {"minimal", "", "", false},
        {"wayland;offscreen", nullptr, nullptr, false},
        {"vnc:size=800x600", nullptr, nullptr, false},
    };
    // Null is printed as "(unset)", so a failure tells an unset variable from an empty one.
    for (const auto& c : cases)
        EXPECT_EQ(app::displayMissing(c.platform, c.display, c.wayland), c.missing)
            << (c.platform ? c.platform : "(unset)")
            << " DISPLAY=" << (c.display ? c.display : "(unset)")
            << " WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "(unset)");
}

} // namespace
