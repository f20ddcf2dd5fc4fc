// fpieceapp (ranges, block edges, failures) and fcopykeepage (whole or nothing, time stamp).
#include "toolkit/piece_copy.h"
#include "toolkit_fixture.h"

#include "platform/drive_map.h"

#include <filesystem>

using namespace toolkit;
namespace fs = std::filesystem;

namespace {

// Gives bytes with no short repeat, so a block copied twice, dropped or shifted shows up. Alone, i
// * 7 would repeat every 256 bytes; i / 251 breaks that, as byte 0 is 0 but byte 256 is (1792 + 1)
// & 0xFF = 1. One block on, byte 8191 is (57337 + 32) & 0xFF = 25.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// first and last count from 1 and both belong to the range, so 5 to 10 means six bytes; last may
// lie past the source's end or before first. name becomes part of the test's name, so it must be
// unique in the suite and free of spaces and punctuation.
struct PieceCase {
    std::string name;
    std::size_t sourceSize;
    std::int64_t first;
    std::int64_t last;
    std::string destBefore; // "-" for no destination file
    int beeps;
};

class PieceApp : public ToolkitTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(PieceApp, AppendsExactlyTheRange) {
    const PieceCase& c = GetParam();
    const std::string src = pattern(c.sourceSize);
    drives->writeFile("E:\\s.bin", src);
    if (c.destBefore != "-")
        drives->writeFile("E:\\d.bin", c.destBefore);

    EXPECT_TRUE(fpieceapp(dialogs, "E:\\s.bin", c.first, c.last, "E:\\d.bin"));

    const std::int64_t end = std::min<std::int64_t>(c.last, static_cast<std::int64_t>(src.size()));
    // last is first cut to the source size, so 1 to 200 of 100 bytes becomes substr(0, 100). For
    // 150 to 200 of 100 bytes, end is 100 and lies below first; without this guard substr would
    // start at 149 and throw std::out_of_range.
    const std::string piece = end >= c.first
                                  ? src.substr(static_cast<std::size_t>(c.first - 1),
                                               static_cast<std::size_t>(end - c.first + 1))
                                  : std::string();
    const std::string before = c.destBefore == "-" ? std::string() : c.destBefore;
    EXPECT_EQ(drives->readFile("E:\\d.bin"), before + piece);
    EXPECT_EQ(beepCount, c.beeps);
    // A range past the end is reported by beeps alone: the call still succeeds and shows no box.
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(drives->readFile("E:\\s.bin"), src);
}

// The sizes sit around the 8191-byte buffer that the trace reports: 8192 leaves one byte for a
// second block, 16382 is two full blocks with no remainder, and 2 to 8192 is one full block that
// starts at the second byte. Two beeps are due when last exceeds the source size, even if nothing
// is copied; a range with last below first, such as 10 to 9, is silent.
INSTANTIATE_TEST_SUITE_P(
    Ranges, PieceApp,
    ::testing::Values(PieceCase{"Empty", 0, 1, 0, "-", 0}, PieceCase{"OneByte", 1, 1, 1, "-", 0},
                      PieceCase{"ExactlyOneBlock", 8191, 1, 8191, "-", 0},
                      PieceCase{"OneBlockAndOneByte", 8192, 1, 8192, "-", 0},
                      PieceCase{"ExactlyTwoBlocks", 16382, 1, 16382, "-", 0},
                      PieceCase{"ManyBlocks", 100000, 1, 100000, "-", 0},
                      PieceCase{"MiddleRangeAppended", 20, 5, 10, "XY", 0},
                      PieceCase{"RangeAcrossBlockEdge", 20000, 8000, 8400, "head", 0},
                      PieceCase{"RangeEndsAtBlockEdge", 20000, 2, 8192, "-", 0},
                      PieceCase{"BeyondTheEndBeepsTwice", 100, 1, 200, "abc", 2},
                      PieceCase{"StartBeyondTheEnd", 100, 150, 200, "abc", 2},
                      PieceCase{"EmptyRange", 100, 10, 9, "abc", 0}),
    [](const auto& p) { return p.param.name; });

TEST_F(ToolkitTest, PieceAppTraceLines) {
    drives->writeFile("E:\\s.bin", pattern(50));
    ASSERT_TRUE(fpieceapp(dialogs, "E:\\s.bin", 5, 10, "E:\\d.bin"));
    ASSERT_TRUE(fpieceapp(dialogs, "E:\\s.bin", 1, 3, "E:\\d.bin"));
    // The traced position counts from 0, so first 5 shows as 4. The creation line comes only from
    // the first call, since the second finds E:\d.bin in place and appends.
    EXPECT_EQ(traceLines(),
              (std::vector<std::string>{"bufsize rij 13: 8191", "positie in fromf: 4",
                                        "E:\\d.bin created in fpieceapp", "file E:\\d.bin closed",
                                        "bufsize rij 13: 8191", "positie in fromf: 0",
                                        "file E:\\d.bin closed"}));
}

// The missing source is noticed before the first trace line is written, unlike a source that
// exists but cannot be opened, which leaves the buffer line in the log.
TEST_F(ToolkitTest, PieceAppMissingSource) {
    EXPECT_FALSE(fpieceapp(dialogs, "E:\\none.bin", 1, 10, "E:\\d.bin"));
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Error: file does not exist: E:\\none.bin"}));
    EXPECT_EQ(dialogs.shown()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(platform::getFileAttributes("E:\\d.bin").exists(), false);
    EXPECT_TRUE(traceLines().empty());
}

TEST_F(ToolkitTest, PieceAppSourceThatCannotBeOpened) {
    drives->writeFile("E:\\s.bin", "data");
    // The file exists, so it is the open itself that fails. SharingViolation is Windows error 32,
    // the number that ends the trace line below.
    failOn(platform::FsOp::OpenRead, "E:\\s.bin", platform::WinError::SharingViolation);
    EXPECT_FALSE(fpieceapp(dialogs, "E:\\s.bin", 1, 4, "E:\\d.bin"));
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{
                  "Fatal error! Could not open file for reading: E:\\s.bin. Please close the "
                  "program causing this or check network settings with your system "
                  "administrator!"}));
    EXPECT_EQ(traceLines(),
              (std::vector<std::string>{"bufsize rij 13: 8191",
                                        "fatal error with E:\\s.bin in fpieceapp, ioerror: 32"}));
    EXPECT_FALSE(platform::getFileAttributes("E:\\d.bin").exists());
}

TEST_F(ToolkitTest, PieceAppOnAFullDeviceShowsOneBox) {
    drives->writeFile("E:\\s.bin", pattern(20000));
    platform::DriveMap withDev = platform::drives();
    withDev.map('F', "/dev");
    platform::installDriveMap(withDev);
    // F:\full is the Linux device /dev/full, which refuses each write as if the disk were full.
    // ASSERT ends the test here on a host without it.
    ASSERT_TRUE(platform::fileExists("F:\\full"));
    EXPECT_FALSE(fpieceapp(dialogs, "E:\\s.bin", 1, 20000, "F:\\full"));
    // The 20000 bytes would take three blocks of at most 8191, yet the failure must give one box,
    // not one per block.
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs.texts()[0], platform::winErrorText(platform::WinError::DiskFull));
}

TEST_F(ToolkitTest, PieceAppWriteFaultShowsThePlatformText) {
    drives->writeFile("E:\\s.bin", pattern(100));
    drives->writeFile("E:\\d.bin", "");
    failOn(platform::FsOp::Write, "E:\\d.bin", platform::WinError::DiskFull);
    EXPECT_FALSE(fpieceapp(dialogs, "E:\\s.bin", 1, 100, "E:\\d.bin"));
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{platform::winErrorText(platform::WinError::DiskFull)}));
}

// ---- fcopykeepage ------------------------------------------------------------------------

constexpr platform::DosDateTime OldStamp{static_cast<std::uint16_t>((21 << 9) | (2 << 5) | 3),
                                         static_cast<std::uint16_t>((4 << 11) | (5 << 5) | 3)};

class CopyKeepAge : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        source = pattern(20000);
        drives->writeFile("E:\\log\\s.txt", source);
        drives->writeFile("E:\\log\\d.txt", "old destination");
        // Set after the contents, since a later write would give s.txt a new time. DOS times hold
        // seconds in steps of two, so the low 3 in OldStamp means second 6 and can be compared
        // exactly after the copy.
        ASSERT_EQ(platform::setLastWriteDosTime("E:\\log\\s.txt", OldStamp),
                  platform::WinError::Success);
    }
    // The folder list matters as much as the contents: a temporary copy left behind by a failure
    // would show up as a third name.
    void expectUntouched() {
        EXPECT_EQ(drives->readFile("E:\\log\\d.txt"), "old destination");
        EXPECT_EQ(drives->listTree("E:\\log"), (std::vector<std::string>{"d.txt", "s.txt"}));
    }
    std::string source;
};

TEST_F(CopyKeepAge, ReplacesTheDestinationAndKeepsTheSourceTime) {
    EXPECT_TRUE(fcopykeepage(dialogs, "E:\\log\\s.txt", "E:\\log\\d.txt"));
    EXPECT_EQ(drives->readFile("E:\\log\\d.txt"), source);
    platform::DosDateTime stamp;
    ASSERT_EQ(platform::lastWriteDosTime("E:\\log\\d.txt", stamp), platform::WinError::Success);
    EXPECT_EQ(stamp, OldStamp);
    EXPECT_EQ(drives->listTree("E:\\log"), (std::vector<std::string>{"d.txt", "s.txt"}));
    EXPECT_EQ(beepCount, 0);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(CopyKeepAge, CreatesAMissingDestination) {
    EXPECT_TRUE(fcopykeepage(dialogs, "E:\\log\\s.txt", "E:\\log\\new.txt"));
    EXPECT_EQ(drives->readFile("E:\\log\\new.txt"), source);
}

TEST_F(CopyKeepAge, EmptySourceGivesAnEmptyDestination) {
    drives->writeFile("E:\\log\\s.txt", "");
    EXPECT_TRUE(fcopykeepage(dialogs, "E:\\log\\s.txt", "E:\\log\\d.txt"));
    EXPECT_EQ(drives->readFile("E:\\log\\d.txt"), "");
}

TEST_F(CopyKeepAge, LeavesATakenTemporaryNameAlone) {
    // Occupies the temporary name beforehand; the copy must still succeed, and this file must be
    // neither overwritten nor removed.
    drives->writeFile("E:\\log\\d.txt.~vk", "someone else's");
    EXPECT_TRUE(fcopykeepage(dialogs, "E:\\log\\s.txt", "E:\\log\\d.txt"));
    EXPECT_EQ(drives->readFile("E:\\log\\d.txt"), source);
    EXPECT_EQ(drives->readFile("E:\\log\\d.txt.~vk"), "someone else's");
}

TEST_F(CopyKeepAge, ReadOnlyDestinationStaysAsItWas) {
    ASSERT_EQ(platform::setReadOnly("E:\\log\\d.txt", true), platform::WinError::Success);
    EXPECT_FALSE(fcopykeepage(dialogs, "E:\\log\\s.txt", "E:\\log\\d.txt"));
    expectUntouched();
    // A destination that cannot be replaced is signalled by five beeps, the same count as in the
    // RenameOverDestination case.
    EXPECT_EQ(beepCount, 5);
}

TEST_F(CopyKeepAge, MissingSourceLeavesTheDestination) {
    EXPECT_FALSE(fcopykeepage(dialogs, "E:\\log\\none.txt", "E:\\log\\d.txt"));
    expectUntouched();
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Error: file does not exist: E:\\log\\none.txt"}));
}

// Each fault strikes the temporary copy or its final rename; the destination must survive.
struct FaultCase {
    std::string name;
    platform::FsOp op;
    int beeps;
    std::size_t boxes;
};

class CopyKeepAgeFault : public CopyKeepAge, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CopyKeepAgeFault, DestinationStaysAsItWas) {
    const FaultCase& c = GetParam();
    const std::string dest = drives->host("E:\\log\\d.txt");
    // The hook holds its own copies of the case and the path. rfind with position 0 is a prefix
    // test, so both d.txt and a temporary name built on it are struck, while s.txt stays readable.
    platform::setFaultHook([=](platform::FsOp op, const std::string& host) {
        // d.txt itself and every name that begins with it, such as its temporary copy
        if (op == c.op && host.rfind(dest, 0) == 0)
            return platform::WinError::DiskFull;
        return platform::WinError::Success;
    });
    EXPECT_FALSE(fcopykeepage(dialogs, "E:\\log\\s.txt", "E:\\log\\d.txt"));
    // Lifts the fault so that the checks below run without it.
    platform::setFaultHook({});
    expectUntouched();
    EXPECT_EQ(beepCount, c.beeps);
    EXPECT_EQ(dialogs.count(), c.boxes);
}

// Failures while the temporary copy is made show one box and no beep; a failed rename gives five
// beeps and no box.
INSTANTIATE_TEST_SUITE_P(
    Faults, CopyKeepAgeFault,
    ::testing::Values(FaultCase{"CreateTemporary", platform::FsOp::OpenWrite, 0, 1},
                      FaultCase{"WriteTemporary", platform::FsOp::Write, 0, 1},
                      FaultCase{"RenameOverDestination", platform::FsOp::Rename, 5, 0}),
    [](const auto& p) { return p.param.name; });

} // namespace
