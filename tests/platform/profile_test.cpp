// GetPrivateProfileString / WritePrivateProfileString semantics on real files.
#include "case_name.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/profile.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <optional>

#include <filesystem>

using platform::WinError;

namespace {

// The path goes through the drive map, so D: must be mapped before a test uses it.
constexpr const char* Ini = "D:\\p.ini";

struct ReadCase {
    const char* name;
    std::string content;
    const char* section;
    const char* key;
    // A result of "DEF" means the key was not found, which keeps it apart from a key that is
    // present with an empty value.
    std::string expected; // the default is "DEF"
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {
  protected:
    void SetUp() override { drives.addDrive('D'); }
    testsupport::TempDrives drives;
};

TEST_P(ProfileRead, Table) {
    const auto& c = GetParam();
    drives.writeFile(Ini, c.content);
    EXPECT_EQ(platform::getPrivateProfileString(c.section, c.key, "DEF", Ini), c.expected)
        << c.name;
}

// Blanks around section names, keys and values are dropped, and then one matching pair of quotes,
// so blanks inside the quotes survive: k=" in " reads as in with a blank on each side. A lone
// quote is part of the value. Only the first equals sign splits the line, and the first of two
// equal keys wins. A value of 3000 characters comes back as its first 2047.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileRead,
    ::testing::Values(ReadCase{"crlf", "[Sec]\r\nKey=Value\r\n", "Sec", "Key", "Value"},
                      ReadCase{"lf", "[Sec]\nKey=Value\n", "Sec", "Key", "Value"},
                      ReadCase{"no final line end", "[Sec]\r\nKey=Value", "Sec", "Key", "Value"},
                      ReadCase{"case of names", "[SEC]\r\nkEy=V\r\n", "sec", "KEY", "V"},
                      ReadCase{"blanks around", "  [ Sec ]  \r\n  Key  =   spaced value  \r\n",
                               "Sec", "Key", "spaced value"},
                      ReadCase{"double quotes", "[S]\r\nk=\" in \"\r\n", "S", "k", " in "},
                      ReadCase{"single quotes", "[S]\r\nk='x'\r\n", "S", "k", "x"},
                      ReadCase{"unbalanced quote", "[S]\r\nk=\"x\r\n", "S", "k", "\"x"},
                      ReadCase{"present but empty", "[S]\r\nk=\r\n", "S", "k", ""},
                      ReadCase{"equals in value", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
                      ReadCase{"missing key", "[S]\r\nother=1\r\n", "S", "k", "DEF"},
                      ReadCase{"missing section", "[T]\r\nk=1\r\n", "S", "k", "DEF"},
                      ReadCase{"key of another section", "[A]\r\nk=1\r\n[B]\r\nk=2\r\n", "B", "k",
                               "2"},
                      ReadCase{"first of two", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
                      ReadCase{"comment", "[S]\r\n;k=3\r\n", "S", "k", "DEF"},
                      ReadCase{"key before any section", "k=1\r\n[S]\r\n", "S", "k", "DEF"},
                      ReadCase{"empty file", "", "S", "k", "DEF"},
                      ReadCase{"two spellings", "[Destination]\r\nDefault location=X\r\n",
                               "Destination", "Default Location", "X"},
                      ReadCase{"long value", "[S]\r\nk=" + std::string(3000, 'v') + "\r\n", "S",
                               "k", std::string(2047, 'v')}),
    CaseName());

class ProfileWrite : public ::testing::Test {
  protected:
    void SetUp() override { root = drives.addDrive('D'); }
    std::vector<std::string> hostNames() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(root))
            out.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to make two listings
        // comparable.
        std::sort(out.begin(), out.end());
        return out;
    }
    testsupport::TempDrives drives;
    std::string root;
};

TEST_F(ProfileWrite, MissingFileGivesTheDefaultAndIsCreatedByAWrite) {
    EXPECT_EQ(platform::getPrivateProfileString("S", "k", "DEF", Ini), "DEF");
    // The length limit holds for the default as well as for values read from the file.
    EXPECT_EQ(platform::getPrivateProfileString("S", "k", std::string(3000, 'd'), Ini).size(),
              2047u);
    ASSERT_EQ(platform::writePrivateProfileString("S", "k", "v", Ini), WinError::Success);
    EXPECT_EQ(drives.readFile(Ini), "[S]\r\nk=v\r\n");
}

// A write puts the whole file into CRLF, including lines it does not otherwise change. The new z
// goes after the last entry of [A], ahead of the blank line that separates the sections, and a
// missing section is added at the end. The header keeps its spelling although the caller wrote
// "a", while a replaced key takes the caller's: y=2 becomes Y=22. The blanks of " 4 " reach the
// file and are dropped on reading.
TEST_F(ProfileWrite, KeepsEverythingElseAndWritesCrLf) {
    drives.writeFile(Ini, "; top comment\n[A]\nx=1\n\n[B]\ny=2\n");
    ASSERT_EQ(platform::writePrivateProfileString("a", "z", "3", Ini), WinError::Success);
    ASSERT_EQ(platform::writePrivateProfileString("B", "Y", "22", Ini), WinError::Success);
    ASSERT_EQ(platform::writePrivateProfileString("C", "w", " 4 ", Ini), WinError::Success);
    EXPECT_EQ(drives.readFile(Ini),
              "; top comment\r\n[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\nY=22\r\n[C]\r\nw= 4 \r\n");
    EXPECT_EQ(platform::getPrivateProfileString("c", "W", "", Ini), "4");
}

// Replacing the entry, instead of adding a second one, matters because a read returns the first
// match: with both spellings in the file, the old X would still be found.
TEST_F(ProfileWrite, TwoSpellingsOfOneKeyNameOneEntry) {
    drives.writeFile(Ini, "[Destination]\r\nDefault location=X\r\nAllowed drive=All\r\n");
    ASSERT_EQ(platform::writePrivateProfileString("Destination", "Default Location", "Y", Ini),
              WinError::Success);
    EXPECT_EQ(platform::getPrivateProfileString("Destination", "Default location", "", Ini), "Y");
    EXPECT_EQ(platform::getPrivateProfileString("DESTINATION", "default location", "", Ini), "Y");
    EXPECT_EQ(drives.readFile(Ini), "[Destination]\r\nDefault Location=Y\r\nAllowed drive=All\r\n");
}

// Each refused argument would change the structure when read back. The line ends in the value
// would open a section [Evil], and the key a=b would be read as key a with the value b=v. The
// check comes before any change, so the file is still the old one afterwards.
TEST_F(ProfileWrite, ValuesThatWouldBreakTheFileAreRefused) {
    drives.writeFile(Ini, "[S]\r\nk=old\r\n");
    EXPECT_EQ(platform::writePrivateProfileString("S", "k", "a\r\n[Evil]\r\nx=1", Ini),
              WinError::InvalidParameter);
    EXPECT_EQ(platform::writePrivateProfileString("S", "a=b", "v", Ini),
              WinError::InvalidParameter);
    EXPECT_EQ(platform::writePrivateProfileString("S]", "k", "v", Ini), WinError::InvalidParameter);
    EXPECT_EQ(platform::writePrivateProfileString("", "k", "v", Ini), WinError::InvalidParameter);
    EXPECT_EQ(drives.readFile(Ini), "[S]\r\nk=old\r\n");
}

// The new content is written to a temporary file and then renamed over the old one, so a fault at
// any of the three steps leaves the old content whole. The caller gets the error of the step that
// failed.
TEST_F(ProfileWrite, FailedWritesAreReportedAndLeaveTheOldFile) {
    drives.writeFile(Ini, "[S]\r\nk=old\r\n");
    // The listing is compared after each fault to show that no temporary file is left beside the
    // old one.
    const auto before = hostNames();
    for (auto failing :
         {platform::FsOp::OpenWrite, platform::FsOp::Write, platform::FsOp::Rename}) {
        platform::setFaultHook([failing](platform::FsOp op, const std::string&) {
            return op == failing ? WinError::DiskFull : WinError::Success;
        });
        EXPECT_EQ(platform::writePrivateProfileString("S", "k", "new", Ini), WinError::DiskFull);
        // The hook has to be cleared before the file is read back, so that the injected fault
        // cannot reach the check itself.
        platform::setFaultHook({});
        EXPECT_EQ(drives.readFile(Ini), "[S]\r\nk=old\r\n");
        EXPECT_EQ(hostNames(), before) << "the temporary file goes";
    }
    // A rename needs no write permission on the file it replaces, so the read-only state must be
    // honoured by the write function itself.
    ASSERT_EQ(platform::setReadOnly(Ini, true), WinError::Success);
    EXPECT_EQ(platform::writePrivateProfileString("S", "k", "new", Ini), WinError::AccessDenied);
    EXPECT_EQ(platform::writePrivateProfileString("S", "k", "v", "D:\\nodir\\p.ini"),
              WinError::PathNotFound);
    EXPECT_EQ(platform::writePrivateProfileString("S", "k", "v", "Q:\\p.ini"),
              WinError::PathNotFound);
}

// E:\full is the host's /dev/full, a device on which writes fail for lack of space. Renaming a
// temporary file over it would put a regular file in its place, which is why the test also checks
// that it is still a character device.
TEST_F(ProfileWrite, DeviceThatIsAlwaysFullIsNeverWritten) {
    // The changed map starts from the current one, so D: stays mapped when the new map is
    // installed.
    auto m = platform::drives();
    m.map('E', "/dev");
    platform::installDriveMap(m);
    EXPECT_NE(platform::writePrivateProfileString("S", "k", "v", "E:\\full"), WinError::Success);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// The section name is matched without regard to case, but keys come back as spelled, so c stays
// lower case. Comment lines are skipped, blanks and quotes around a value are removed, and the
// next header ends the list. A missing file gives an empty list, the same as a file without the
// section.
TEST(ProfileSectionHost, EveryPairInFileOrder) {
    testsupport::TempDrives drives;
    const auto root = drives.addDrive('D');
    drives.writeFile(Ini, "[drives]\nE=/srv/e\r\n; c\r\nc = \"/home/u\" \r\n[Other]\r\nF=/x\r\n");
    const auto pairs = platform::readProfileSectionHost(root + "/p.ini", "Drives");
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(pairs, (std::vector<P>{P{"E", "/srv/e"}, P{"c", "/home/u"}}));
    EXPECT_TRUE(platform::readProfileSectionHost(root + "/none.ini", "Drives").empty());
}

// One key set or removed in a section, by the file's host path: every spelling of the key goes,
// the value takes the first one's place, the rest of the file stays.
struct KeyCase {
    const char* label;
    std::string before;
    // No value means that the key is to be removed, which differs from setting it to an empty one.
    std::optional<std::string> value;
    std::string after;
};

class ProfileKeyHost : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ProfileKeyHost, SetsOrRemovesEveryLineOfTheKey) {
    testsupport::TempDrives drives;
    const auto root = drives.addDrive('D');
    const std::string path = root + "/p.ini";
    // An empty text leaves the file unmade, so that case also covers creating it.
    if (!GetParam().before.empty())
        drives.writeFile(Ini, GetParam().before);
    // The list holds the spellings that count as the same key, here with and without the colon,
    // and the first of them is the one written.
    ASSERT_TRUE(platform::setProfileKeyHost(path, "Drives", {"E", "E:"}, GetParam().value).ok());
    EXPECT_EQ(drives.readFile(Ini), GetParam().after);
}

// Sections of the same name are treated as one for finding the key. In the third case a new key
// goes into the first [drives], before its blank line. In the fourth, e:=/old is the first match
// and becomes E=/srv/e, while the later E=/older is dropped. Removal clears both [Drives] sections
// but leaves the E of [X] alone, and removing an absent key adds no section.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileKeyHost,
    ::testing::Values(
        KeyCase{"newFile", "", "/srv/e", "[Drives]\r\nE=/srv/e\r\n"},
        KeyCase{"newSection", "[A]\r\nx=1\r\n", "/srv/e", "[A]\r\nx=1\r\n[Drives]\r\nE=/srv/e\r\n"},
        KeyCase{"afterTheLastLineOfTheFirstSection",
                "[drives]\r\nD=/d\r\n\r\n[A]\r\nx=1\r\n[Drives]\r\nF=/f\r\n", "/srv/e",
                "[drives]\r\nD=/d\r\nE=/srv/e\r\n\r\n[A]\r\nx=1\r\n[Drives]\r\nF=/f\r\n"},
        KeyCase{"inPlaceOfTheFirstSpelling", "[Drives]\r\nD=/d\r\ne:=/old\r\nF=/f\r\nE=/older\r\n",
                "/srv/e", "[Drives]\r\nD=/d\r\nE=/srv/e\r\nF=/f\r\n"},
        KeyCase{"removedEverywhere",
                "[Drives]\r\nE=/a\r\n; note\r\n[X]\r\nE=/kept\r\n[Drives]\r\ne=/b\r\n",
                std::nullopt, "[Drives]\r\n; note\r\n[X]\r\nE=/kept\r\n[Drives]\r\n"},
        KeyCase{"removingWhatIsNotThere", "[A]\r\nx=1\r\n", std::nullopt, "[A]\r\nx=1\r\n"}),
    [](const auto& tp) { return std::string(tp.param.label); });

// A failed read must stop the change: taken for an empty file, it would lead to a new file holding
// only the new key, and all other entries would be lost.
TEST(ProfileKeyHostFailures, AFileThatCannotBeReadOrReplacedIsLeftAsItWas) {
    testsupport::TempDrives drives;
    const auto root = drives.addDrive('D');
    const std::string path = root + "/p.ini";
    drives.writeFile(Ini, "[Drives]\r\nE=/old\r\n");
    for (auto failing : {platform::FsOp::OpenRead, platform::FsOp::Write, platform::FsOp::Rename}) {
        platform::setFaultHook([failing](platform::FsOp op, const std::string&) {
            return op == failing ? WinError::DiskFull : WinError::Success;
        });
        EXPECT_FALSE(platform::setProfileKeyHost(path, "Drives", {"E", "E:"}, "/new").ok());
        platform::setFaultHook({});
        EXPECT_EQ(drives.readFile(Ini), "[Drives]\r\nE=/old\r\n");
    }
    // The line end would turn one value into two entries, adding a drive F that nobody asked for,
    // so the value is refused and the file stays as it was.
    EXPECT_FALSE(platform::setProfileKeyHost(path, "Drives", {"E"}, "/a\r\nF=/b").ok());
    EXPECT_EQ(drives.readFile(Ini), "[Drives]\r\nE=/old\r\n");
}

} // namespace
