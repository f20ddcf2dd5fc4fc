// The map a program start builds: [Drives] first, C:, then volumes by their reserved letters.
#include "platform/program_drives.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using platform::MountEntry;

// Builds a mount table entry. An empty uuid makes a volume that can be told by its mount point
// alone, and a root other than "/" stands for a folder of the volume mounted on its own. File
// system type and source are the same for all, so no test depends on them.
MountEntry volume(const std::string& point, const std::string& uuid = {},
                  const std::string& root = "/") {
    MountEntry e;
    e.mountPoint = point;
    e.root = root;
    e.uuid = uuid;
    e.fsType = "ext4";
    e.source = "/dev/x";
    return e;
}

// The letter store lies in the test's own temporary folder. It therefore lasts from one build() to
// the next within a test, as it would between program starts, but starts out empty in each test.
class ProgramDriveMap : public ::testing::Test {
  protected:
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = drives.base() + "/" + name;
        // The store's folder, config, may not exist yet when a test writes the file by hand.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Gives "-" for a letter without a drive. Host roots begin with "/", so the two cannot be
    // confused.
    static std::string root(const platform::DriveMap& m, char letter) {
        return m.hostRoot(letter).value_or("-");
    }
    // Acts as one program start: the section is read afresh and the map is built from the mounts
    // given, against the stored reservations. The default ini path does not exist, which stands
    // for a program without settings.
    platform::ProgramDrives build(const std::vector<MountEntry>& mounts,
                                  const std::string& ini = "/nonexistent/prog.ini") {
        return platform::programDriveMap(platform::readDrivesSection(ini), mounts, store);
    }

    testsupport::TempDrives drives;
    // Must stay below `drives`: members are initialised in order of declaration, and this one asks
    // drives for its base folder.
    platform::DriveLetterStore store{drives.base() + "/config/drive_letters.txt"};
};

TEST_F(ProgramDriveMap, SectionFirstThenNewVolumesFromDInMountPointOrder) {
    // Covers the accepted spellings at once: section and letters in either case, a colon after the
    // letter, blanks around "=", and a quoted folder. The D= line belongs to another section and
    // must not count.
    const auto ini =
        write("prog.ini", "[Other]\r\nD=/nope\r\n[drives]\r\nE = /srv/data\r\nc=/home/u\r\n"
                          "F:=\"/media/named\"\r\n");
    // Four of the seven entries get no letter of their own: /media/named and /srv/data already
    // have F: and E: from the section, and /media itself and /mediax/y are passed over.
    const auto m = build({volume("/run/media/u/CAM"), volume("/mnt/backup", "B-1"),
                          volume("/media/u/USB STICK", "U-1"), volume("/media/named"),
                          volume("/media"), volume("/srv/data"), volume("/mediax/y")},
                         ini);
    EXPECT_EQ(root(m.map, 'C'), "/home/u");
    EXPECT_EQ(root(m.map, 'E'), "/srv/data");
    EXPECT_EQ(root(m.map, 'F'), "/media/named");
    // The remaining three go by mount point, /media/u/..., /mnt/..., /run/..., not by their order
    // in the list. They take D:, then G: and H:, because E: and F: are used by the section.
    EXPECT_EQ(root(m.map, 'D'), "/media/u/USB STICK");
    EXPECT_EQ(root(m.map, 'G'), "/mnt/backup");
    EXPECT_EQ(root(m.map, 'H'), "/run/media/u/CAM");
    EXPECT_EQ(root(m.map, 'I'), "-");
    EXPECT_TRUE(m.warnings.empty());
    EXPECT_EQ(m.map.windowsPathOf("/media/u/USB STICK/Photos").value_or(""), "D:\\Photos");
}

TEST_F(ProgramDriveMap, WithoutSettingsOrVolumesCIsTheHostRootAndNothingIsStored) {
    const auto m = build({});
    EXPECT_EQ(root(m.map, 'C'), "/");
    EXPECT_EQ(root(m.map, 'D'), "-");
    // The store file is not even created when there is nothing to reserve.
    EXPECT_FALSE(std::ifstream(store.hostFile()).good());
}

// The fault of old: three volumes got D:, E:, F: by mount-point order; with the first gone, the
// next start gave E: to another disk and a run cleaned the wrong mirror.
TEST_F(ProgramDriveMap, AVolumeKeepsItsLetterAndAnAbsentOneLeavesItUnmapped) {
    const auto a = volume("/media/a", "AAAA");
    const auto b = volume("/media/b", "BBBB");
    const auto c = volume("/media/c"); // no UUID: known by its mount point
    // This first start writes the reservations D:, E: and F: that the later calls rely on.
    auto first = build({a, b, c});
    EXPECT_EQ(root(first.map, 'D'), "/media/a");
    EXPECT_EQ(root(first.map, 'E'), "/media/b");
    EXPECT_EQ(root(first.map, 'F'), "/media/c");

    auto withoutA = build({b, c});
    // D: stays empty although b and c could move up; its reservation outlives the volume's
    // absence.
    EXPECT_EQ(root(withoutA.map, 'D'), "-");
    EXPECT_EQ(root(withoutA.map, 'E'), "/media/b");
    EXPECT_EQ(root(withoutA.map, 'F'), "/media/c");

    // B mounted elsewhere keeps E:; a new volume gets G:, never D: (still A's); A comes back.
    auto moved = build({volume("/run/media/u/b", "BBBB"), volume("/media/new", "NNNN")});
    // B is recognised by its UUID, so the new mount point changes where E: leads and not which
    // letter it has.
    EXPECT_EQ(root(moved.map, 'E'), "/run/media/u/b");
    // D:, E: and F: are all reserved, F: for the absent /media/c, so G: is the first letter free.
    EXPECT_EQ(root(moved.map, 'G'), "/media/new");
    EXPECT_EQ(root(moved.map, 'D'), "-");
    auto back = build({a});
    EXPECT_EQ(root(back.map, 'D'), "/media/a");
    EXPECT_EQ(root(back.map, 'E'), "-");
    EXPECT_NE(read(store.hostFile()).find("D=uuid:AAAA\r\n"), std::string::npos);
}

TEST_F(ProgramDriveMap, DeletingAStoreLineFreesTheLetter) {
    (void)build({volume("/media/a", "AAAA"), volume("/media/b", "BBBB")});
    // Overwrites the store as a user would by hand, leaving out the D: line. The comment line must
    // not make the file unreadable.
    write("config/drive_letters.txt", "; kept\r\nE=uuid:BBBB\r\n");
    const auto m = build({volume("/media/c", "CCCC")});
    // Without its line, A's claim is gone and D: is the first free letter again, while E: is still
    // held for the absent B.
    EXPECT_EQ(root(m.map, 'D'), "/media/c");
}

TEST_F(ProgramDriveMap, SectionKeepsPriorityOverAReservation) {
    (void)build({volume("/media/a", "AAAA")}); // A has D:
    const auto ini = write("prog.ini", "[Drives]\r\nD=/srv/d\r\n");
    const auto m = build({volume("/media/a", "AAAA"), volume("/media/n", "NNNN")}, ini);
    // The section's folder takes D: although A has it reserved. A is left without a drive and
    // named in the warning, rather than being moved to another letter.
    EXPECT_EQ(root(m.map, 'D'), "/srv/d");
    EXPECT_EQ(root(m.map, 'E'), "/media/n");
    ASSERT_EQ(m.warnings.size(), 1u);
    EXPECT_NE(m.warnings[0].find("/media/a"), std::string::npos);
}

TEST_F(ProgramDriveMap, OneVolumeMountedTwiceHasOneLetterAndABoundFolderIsAnotherVolume) {
    // The same UUID with the same root is one volume, and the mount point that sorts first wins:
    // /media/a, though it is listed second. The entry with root "/photos" shares the UUID but
    // counts as a volume of its own and gets E:.
    const auto m = build({volume("/media/b", "SAME"), volume("/media/a", "SAME"),
                          volume("/mnt/part", "SAME", "/photos")});
    EXPECT_EQ(root(m.map, 'D'), "/media/a");
    EXPECT_EQ(root(m.map, 'E'), "/mnt/part");
    EXPECT_EQ(root(m.map, 'F'), "-");
}

TEST_F(ProgramDriveMap, LettersRunOutAtZWithAWarning) {
    std::vector<MountEntry> mounts;
    // Numbering from 100 keeps all names at three digits, so their text order is also their
    // numeric order.
    for (int i = 0; i < 30; ++i)
        mounts.push_back(volume("/mnt/v" + std::to_string(100 + i)));
    const auto m = build(mounts);
    EXPECT_EQ(root(m.map, 'D'), "/mnt/v100");
    // D: to Z: are 23 letters, which covers v100 to v122. The other 7 of the 30 volumes each add a
    // warning.
    EXPECT_EQ(root(m.map, 'Z'), "/mnt/v122");
    EXPECT_EQ(m.warnings.size(), 7u);
}

TEST_F(ProgramDriveMap, AStoreThatCannotBeParsedGivesNoVolumeALetterAndIsKept) {
    // The first line is well formed and reserves D: for A. Even so A gets no letter, because the
    // unreadable line might hold a reservation that would be broken by handing letters out.
    const std::string bad = "D=uuid:AAAA\r\nthis is not a reservation\r\n";
    write("config/drive_letters.txt", bad);
    const auto m = build({volume("/media/a", "AAAA"), volume("/media/b", "BBBB")});
    EXPECT_EQ(root(m.map, 'D'), "-");
    EXPECT_EQ(root(m.map, 'E'), "-");
    // One warning for the store as a whole, not one for each volume left out.
    ASSERT_EQ(m.warnings.size(), 1u);
    EXPECT_NE(m.warnings[0].find(store.hostFile() + ", line 2"), std::string::npos);
    // The file must stay byte for byte as it was, so that the user can repair it and keep the
    // other reservations.
    EXPECT_EQ(read(store.hostFile()), bad);
}

TEST_F(ProgramDriveMap, AStoreThatCannotBeWrittenGivesNewVolumesNoLetter) {
    // Nothing can be made in /proc, not even by root: the save fails, the (empty) load works.
    const platform::DriveLetterStore unwritable("/proc/vekador-drive-letters.txt");
    const auto m = platform::programDriveMap(platform::readDrivesSection("/nonexistent"),
                                             {volume("/media/a", "AAAA")}, unwritable);
    // A letter that cannot be recorded is not given at all: on the next start it might go to a
    // different volume.
    EXPECT_EQ(root(m.map, 'D'), "-");
    ASSERT_EQ(m.warnings.size(), 1u);
    EXPECT_NE(m.warnings[0].find("cannot be written"), std::string::npos);
}

// A single line to place in [Drives], and whether it must produce a drive or a warning.
struct SectionCase {
    const char* line;
    bool used;
};

class DrivesSectionLines : public ProgramDriveMap,
                           public ::testing::WithParamInterface<SectionCase> {};

TEST_P(DrivesSectionLines, AnUnusedLineIsNamedInAWarning) {
    // A valid Q: line always comes first. It shows that a bad line does not spoil its neighbours,
    // and it makes "q=/srv/other" a second claim to the same letter.
    const auto ini =
        write("prog.ini", std::string("[Drives]\r\nQ=/srv/q\r\n") + GetParam().line + "\r\n");
    const auto section = platform::readDrivesSection(ini);
    if (GetParam().used) {
        EXPECT_TRUE(section.warnings.empty());
        // Q: and the tested line make two letters; in the unused case below, Q: alone remains.
        EXPECT_EQ(section.letters.size(), 2u);
        return;
    }
    ASSERT_EQ(section.warnings.size(), 1u);
    EXPECT_NE(section.warnings[0].find(std::string("[Drives] line \"")), std::string::npos);
    EXPECT_EQ(section.letters.size(), 1u);
}

// A folder must be an absolute path: relative ones, "~" and an empty value are refused, and "~" is
// not expanded. The name must be one letter, so "bad", "EE" and "1" fail too.
INSTANTIATE_TEST_SUITE_P(
    Lines, DrivesSectionLines,
    ::testing::Values(SectionCase{"E=/srv/e", true}, SectionCase{"e:=/srv/e/", true},
                      SectionCase{"X:=relative", false}, SectionCase{"H=~", false},
                      SectionCase{"H=~/data", false}, SectionCase{"H=", false},
                      SectionCase{"bad=/x", false}, SectionCase{"1=/x", false},
                      SectionCase{"EE:=/x", false}, SectionCase{"q=/srv/other", false}));

// A [Drives] folder that is a link is resolved once, when the section is read: the drive stands
// for the folder the link led to then, and no link is left in its root to follow later.
TEST_F(ProgramDriveMap, ALinkedDriveFolderIsResolvedOnceWhenRead) {
    const std::string real = drives.base() + "/real";
    const std::string other = drives.base() + "/other";
    std::filesystem::create_directories(real);
    std::filesystem::create_directories(other);
    std::filesystem::create_directory_symlink(real, drives.base() + "/link");
    // E: goes through the link. F: goes through the link and back out by "..", to a folder that
    // does not exist. G: needs no link resolved, just "." and the closing slash removed.
    const std::string ini =
        write("prog.ini", "[Drives]\r\nE=" + drives.base() + "/link\r\nF=" + drives.base() +
                              "/link/../missing/x\r\nG=" + drives.base() + "/./real/\r\n");
    const auto section = platform::readDrivesSection(ini);
    // The temporary folder may itself be reached through a link, so resolved results are compared
    // with its canonical path.
    const std::string base = std::filesystem::canonical(drives.base()).string();
    ASSERT_EQ(section.letters.size(), 3u);
    EXPECT_EQ(section.letters[0].second, base + "/real");
    // A folder that does not exist yet stays as written, lexically clean.
    EXPECT_EQ(section.letters[1].second, drives.base() + "/missing/x");
    EXPECT_EQ(section.letters[2].second, base + "/real");

    // Pointing the link elsewhere afterwards does not move the drive.
    std::filesystem::remove(drives.base() + "/link");
    std::filesystem::create_directory_symlink(other, drives.base() + "/link");
    // build() reads the ini again and so finds the link's new target, while the section read
    // earlier still holds the old folder. The link is followed at each reading, not at each use.
    EXPECT_EQ(build({}, ini).map.hostRoot('E'), base + "/other");
    EXPECT_EQ(section.letters[0].second, base + "/real");
}

} // namespace
