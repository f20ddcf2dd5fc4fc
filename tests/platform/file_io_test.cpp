// Block I/O, whole-file helpers, the atomic replace and DOS times.
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::File;
using platform::WinError;

namespace {

// Gives each test an empty folder as D:. Files are mostly checked through `drives` or the host
// path in `root`, so that a result does not rest solely on the functions under test.
class FileIo : public ::testing::Test {
  protected:
    void SetUp() override { root = drives.addDrive('D'); }
    // E: stands for the host's /dev, so that E:\full is a disk that is always full.
    void mapDevAsE() {
        // Adds E: to a copy of the current map and installs that, so D: stays mapped beside it.
        auto m = platform::drives();
        m.map('E', "/dev");
        platform::installDriveMap(m);
    }
    // Lists the host folder directly, which shows any temporary file an operation left behind. The
    // names are sorted because a directory iterator gives them in no fixed order.
    std::vector<std::string> namesIn(const std::string& hostFolder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(hostFolder))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    testsupport::TempDrives drives;
    std::string root;
};

TEST_F(FileIo, BlockReadWriteSeekAndSize) {
    File f;
    ASSERT_EQ(f.open("D:\\a.bin", File::Mode::CreateAlways), WinError::Success);
    ASSERT_EQ(f.write("hello world", 11), WinError::Success);
    EXPECT_EQ(f.size(), 11);
    // Offset 6 is the "w" of "hello world", so five bytes are left to read.
    ASSERT_EQ(f.seek(6), WinError::Success);
    char buf[16] = {};
    std::size_t got = 0;
    // Asking for 16 bytes where 5 remain is a success; `got` tells how many arrived, and the
    // buffer is not ended by a zero.
    ASSERT_EQ(f.read(buf, sizeof buf, got), WinError::Success);
    EXPECT_EQ(std::string(buf, got), "world");
    ASSERT_EQ(f.seekEnd(), WinError::Success);
    ASSERT_EQ(f.write("!", 1), WinError::Success);
    ASSERT_EQ(f.close(), WinError::Success);
    EXPECT_EQ(drives.readFile("D:\\a.bin"), "hello world!");
    // A second close is answered with an error, not ignored.
    EXPECT_EQ(f.close(), WinError::InvalidHandle);
}

TEST_F(FileIo, OpeningAnswersWindowsErrors) {
    drives.makeTree("D:\\", {"dir\\", "f=x"});
    File f;
    EXPECT_EQ(f.open("D:\\none", File::Mode::Read), WinError::FileNotFound);
    EXPECT_EQ(f.open("D:\\no\\none", File::Mode::Read), WinError::PathNotFound);
    // Creating a file does not create its folder: a missing parent is PathNotFound in this mode
    // too.
    EXPECT_EQ(f.open("D:\\no\\none", File::Mode::CreateAlways), WinError::PathNotFound);
    EXPECT_EQ(f.open("D:\\dir", File::Mode::Read), WinError::AccessDenied);
    EXPECT_EQ(f.open("D:\\dir", File::Mode::CreateAlways), WinError::AccessDenied);
    EXPECT_EQ(f.open("Q:\\f", File::Mode::Read), WinError::PathNotFound);
    // None of the failed opens left the object open, and the same object can be used for the next
    // one.
    EXPECT_FALSE(f.isOpen());
    ASSERT_EQ(f.open("D:\\f", File::Mode::CreateAlways), WinError::Success);
    EXPECT_EQ(f.size(), 0) << "create-always truncates";
}

TEST_F(FileIo, WholeFileHelpers) {
    ASSERT_EQ(platform::appendToFile("D:\\log.txt", "one\r\n"), WinError::Success);
    ASSERT_EQ(platform::appendToFile("D:\\log.txt", "two\r\n"), WinError::Success);
    std::string text;
    ASSERT_EQ(platform::readWholeFile("D:\\log.txt", text), WinError::Success);
    EXPECT_EQ(text, "one\r\ntwo\r\n");
    // On a file that already exists this empties it.
    ASSERT_EQ(platform::createEmptyFile("D:\\log.txt"), WinError::Success);
    ASSERT_EQ(platform::readWholeFile("D:\\log.txt", text), WinError::Success);
    // `text` held both lines from the read before, so the helper replaces the string rather than
    // adding to it.
    EXPECT_EQ(text, "");
    EXPECT_EQ(platform::appendToFile("D:\\nodir\\log.txt", "x"), WinError::PathNotFound);
    EXPECT_EQ(platform::readWholeFile("D:\\none", text), WinError::FileNotFound);
}

TEST_F(FileIo, AppendCreatesAndAddsAtTheEnd) {
    File f;
    EXPECT_EQ(f.open("D:\\nodir\\log.txt", File::Mode::Append), WinError::PathNotFound);
    // "?" is not allowed in a Windows file name, though the host would accept it.
    EXPECT_EQ(f.open("D:\\bad?.txt", File::Mode::Append), WinError::InvalidName);
    ASSERT_EQ(platform::appendToFile("D:\\log.txt", "one\r\n"), WinError::Success);
    ASSERT_EQ(f.open("D:\\log.txt", File::Mode::Append), WinError::Success);
    ASSERT_EQ(f.write("two\r\n", 5), WinError::Success);
    // Another writer adds a line while f is open. If f kept its own position, its next write would
    // overwrite "three".
    ASSERT_EQ(platform::appendToFile("D:\\log.txt", "three\r\n"), WinError::Success);
    ASSERT_EQ(f.write("four\r\n", 6), WinError::Success);
    std::string text;
    ASSERT_EQ(platform::readWholeFile("D:\\log.txt", text), WinError::Success);
    EXPECT_EQ(text, "one\r\ntwo\r\nthree\r\nfour\r\n") << "every write lands at the end";
    // Opening a pipe for writing can block until a reader turns up. The open below must refuse it
    // and return.
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0666), 0);
    File pipe;
    EXPECT_EQ(pipe.open("D:\\pipe", File::Mode::Append), WinError::AccessDenied);
}

// What happens to the file at the path after it was opened, and whether the open file is
// still the one the path names.
struct StillAtCase {
    const char* name;
    std::function<void(const std::string& host)> change;
    bool stillAt;
};

// Takes D: and the helpers from FileIo and adds the row as parameter.
class FileStillAtItsPath : public FileIo, public ::testing::WithParamInterface<StillAtCase> {};

TEST_P(FileStillAtItsPath, TellsAFileThatIsNoLongerThere) {
    File f;
    ASSERT_EQ(f.open("D:\\log.txt", File::Mode::Append), WinError::Success);
    // The change is made on the host, behind the back of the open file, as another program would
    // do it.
    GetParam().change(root + "/log.txt");
    EXPECT_EQ(f.stillAtItsPath(), GetParam().stillAt);
}

// In the last two rows a file does exist at the path, but not the one that was opened, so looking
// for the name alone would give the wrong answer. Growth, on the other hand, must not count as a
// replacement.
INSTANTIATE_TEST_SUITE_P(
    Changes, FileStillAtItsPath,
    ::testing::Values(
        StillAtCase{"untouched", [](const std::string&) {}, true},
        StillAtCase{"grown", [](const std::string& h) { std::ofstream(h, std::ios::app) << "x"; },
                    true},
        StillAtCase{"removed", [](const std::string& h) { fs::remove(h); }, false},
        StillAtCase{"renamedAway", [](const std::string& h) { fs::rename(h, h + ".old"); }, false},
        StillAtCase{"replaced",
                    [](const std::string& h) {
                        // The new file is complete before it is renamed over the old one; the name
                        // exists throughout while the file behind it changes.
                        std::ofstream(h + ".new") << "other";
                        fs::rename(h + ".new", h);
                    },
                    false},
        StillAtCase{"renamedAwayAndMadeAgain",
                    [](const std::string& h) {
                        fs::rename(h, h + ".old");
                        std::ofstream(h) << "new";
                    },
                    false}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(FileIo, FullDiskIsReportedAsDiskFull) {
    mapDevAsE();
    EXPECT_EQ(platform::appendToFile("E:\\full", "x"), WinError::DiskFull);
    File f;
    // Opening the full device works; it is the write that fails, so the error has to be taken from
    // there.
    ASSERT_EQ(f.open("E:\\full", File::Mode::ReadWrite), WinError::Success);
    EXPECT_EQ(f.write("x", 1), WinError::DiskFull);
}

TEST_F(FileIo, AtomicReplaceNeverReplacesADevice) {
    mapDevAsE();
    // Taken beforehand to show afterwards that the refused call added and removed nothing in the
    // folder.
    const auto before = namesIn("/dev");
    EXPECT_EQ(platform::replaceFileAtomically("E:\\full", "new"), WinError::AccessDenied);
    struct stat st {};
    // Asks the host itself: the entry must still be a character device and not a regular file
    // holding "new".
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(namesIn("/dev"), before) << "no temporary file is left behind";
    std::string text;
    // /dev/zero has no end, so a helper that read until the end of the file would not return.
    EXPECT_EQ(platform::readWholeFile("E:\\zero", text), WinError::AccessDenied)
        << "a device is not read whole";
}

TEST_F(FileIo, AtomicReplaceWritesNewAndKeepsMode) {
    drives.writeFile("D:\\s.ini", "old");
    // A mode unlikely to be what a newly created file gets, so it can only be there afterwards if
    // it was carried over.
    fs::permissions(root + "/s.ini", fs::perms(0640));
    ASSERT_EQ(platform::replaceFileAtomically("D:\\s.ini", "new"), WinError::Success);
    EXPECT_EQ(drives.readFile("D:\\s.ini"), "new");
    EXPECT_EQ(fs::status(root + "/s.ini").permissions() & fs::perms::all, fs::perms(0640));
    // There is no old file here, hence no mode to keep; the call creates the file.
    ASSERT_EQ(platform::replaceFileAtomically("D:\\fresh.ini", "a"), WinError::Success);
    EXPECT_EQ(drives.readFile("D:\\fresh.ini"), "a");
    // Exactly the two targets are left, with no temporary file beside them.
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"fresh.ini", "s.ini"}));
    EXPECT_EQ(platform::replaceFileAtomically("D:\\nodir\\x.ini", "a"), WinError::PathNotFound);
}

TEST_F(FileIo, AtomicReplaceThroughALinkKeepsTheLink) {
    drives.makeTree("D:\\", {"real\\s.ini=old"});
    fs::create_symlink(root + "/real/s.ini", root + "/s.ini");
    // Renaming a new file over the link would turn the link into a plain file and leave the real
    // one old. The replacement must therefore take place where the link leads.
    ASSERT_EQ(platform::replaceFileAtomically("D:\\s.ini", "new"), WinError::Success);
    EXPECT_TRUE(fs::is_symlink(root + "/s.ini"));
    EXPECT_EQ(drives.readFile("D:\\real\\s.ini"), "new");
}

TEST_F(FileIo, ReplaceFileRenamesOver) {
    drives.makeTree("D:\\", {"a=new", "b=old", "dir\\"});
    ASSERT_EQ(platform::replaceFile("D:\\a", "D:\\b"), WinError::Success);
    EXPECT_EQ(drives.readFile("D:\\b"), "new");
    EXPECT_FALSE(platform::fileExists("D:\\a"));
    EXPECT_EQ(platform::replaceFile("D:\\none", "D:\\b"), WinError::FileNotFound);
    // A file cannot take the place of a folder, and the refusal is AccessDenied.
    EXPECT_EQ(platform::replaceFile("D:\\b", "D:\\dir"), WinError::AccessDenied);
}

// Packs a date the DOS way: years since 1980 from bit 9, month from bit 5, day below. 15 June 2020
// gives 40 * 512 + 6 * 32 + 15 = 20687. Nothing is checked, which lets a test build a month 13.
std::uint16_t dosDate(int y, int m, int d) {
    return static_cast<std::uint16_t>(((y - 1980) << 9) | (m << 5) | d);
}
// Packs hours from bit 11, minutes from bit 5 and half the seconds below: 13:45:30 gives 13 * 2048
// + 45 * 32 + 15 = 28079. The halving drops an odd second, so 31 is stored as 15 and means 30.
std::uint16_t dosTime(int h, int mi, int s) {
    return static_cast<std::uint16_t>((h << 11) | (mi << 5) | (s / 2));
}

TEST_F(FileIo, DosTimesRoundTripInLocalTime) {
    drives.writeFile("D:\\t", "x");
    // An even number of seconds, so the value can come back exactly.
    const platform::DosDateTime when{dosDate(2020, 6, 15), dosTime(13, 45, 30)};
    ASSERT_EQ(platform::setLastWriteDosTime("D:\\t", when), WinError::Success);
    platform::DosDateTime back;
    ASSERT_EQ(platform::lastWriteDosTime("D:\\t", back), WinError::Success);
    EXPECT_EQ(back, when);
    struct stat st {};
    ASSERT_EQ(stat((root + "/t").c_str(), &st), 0);
    struct tm lt {};
    // Reads the stamp on the host in local time. Had the value been stored as UTC and read back
    // the same way, the round trip above would still match, but in most zones this hour would not.
    localtime_r(&st.st_mtim.tv_sec, &lt);
    EXPECT_EQ(lt.tm_hour, 13);
    EXPECT_EQ(lt.tm_sec, 30);
}

TEST_F(FileIo, DosTimesKeepTwoSecondsAndHoldAtTheEnds) {
    drives.writeFile("D:\\t", "x");
    struct tm lt {};
    // struct tm counts years from 1900 and months from 0, so this is 4 March 2021.
    lt.tm_year = 121;
    lt.tm_mon = 2;
    lt.tm_mday = 4;
    lt.tm_hour = 5;
    lt.tm_min = 6;
    lt.tm_sec = 31;
    // Lets mktime work out whether summer time applies, instead of stating it wrongly for some
    // zone.
    lt.tm_isdst = -1;
    // The first entry is the access time, left alone by UTIME_OMIT; the second sets the write
    // time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {mktime(&lt), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/t").c_str(), times, 0), 0);
    platform::DosDateTime back;
    ASSERT_EQ(platform::lastWriteDosTime("D:\\t", back), WinError::Success);
    // 31 seconds come back as 30: the odd second is rounded down.
    EXPECT_EQ(back, (platform::DosDateTime{dosDate(2021, 3, 4), dosTime(5, 6, 30)}));

    struct timespec old[2] = {{0, UTIME_OMIT}, {86400 * 365, 0}}; // 1971
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/t").c_str(), old, 0), 0);
    ASSERT_EQ(platform::lastWriteDosTime("D:\\t", back), WinError::Success);
    // DOS dates start in 1980, so an earlier time is held at 1 January 1980, midnight, instead of
    // wrapping to a wrong year.
    EXPECT_EQ(back, (platform::DosDateTime{dosDate(1980, 1, 1), 0}));

    // Month 13 fits the four bits of the field but is no month, so the call must refuse it rather
    // than carry it over into the next year.
    EXPECT_EQ(platform::setLastWriteDosTime("D:\\t", {dosDate(2020, 13, 1), 0}),
              WinError::InvalidParameter);
    EXPECT_EQ(platform::lastWriteDosTime("D:\\none", back), WinError::FileNotFound);
}

} // namespace
