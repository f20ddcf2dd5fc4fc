// The cleaning that goes straight to the folders the guard's count found superfluous reports,
// asks, counts and leaves the drives exactly as the cleaning that walks the whole mirror again,
// also when the mirror or the source changes between the count and the cleaning.
#include "platform/file_system.h"
#include "seen_run.h"

#include <functional>

using namespace runtest;
using run::RunOutcome;

namespace {

struct RecordedCase {
    const char* name;
    std::vector<std::string> source;      // below S:\data
    std::vector<std::string> destination; // below the item's destination folder
    // Made after the guard's count and before the cleaning (none: nothing changes).
    std::function<void(const testsupport::TempDrives&)> change;
    int answerYes = 0;
};

class CleaningRecorded : public ::testing::TestWithParam<RecordedCase> {
  protected:
    void TearDown() override {
        platform::setFaultHook({});
        runwide = RunWideState{};
    }

    // The case's run on fresh drives; recordLimit 0 makes the cleaning walk the whole mirror.
    // keptListed: how often the mirror's folder c\c1, which nothing changes, was listed.
    Seen runOnce(std::size_t recordLimit, int& keptListed) {
        const RecordedCase& c = GetParam();
        testsupport::TempDrives drives;
        prepareDrives(drives, c.source, c.destination);
        ScriptHost host;
        run::RunEngine engine{host};
        engine.setOptions({run::Volume::Normal, true, false});
        engine.setRecordLimit(recordLimit);
        host.boxes.answerYes(c.answerYes);

        // The item's destination is opened by the progress's count of the mirror (no run count
        // is kept here), by the guard's count, then by the cleaning.
        const std::string destination = drives.host(Dest);
        const std::string kept = drives.host(Dest + "\\c\\c1");
        int opened = 0;
        keptListed = 0;
        platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
            if (op == platform::FsOp::List && path == kept)
                ++keptListed;
            if (op == platform::FsOp::OpenFolder && path == destination && ++opened == 3 &&
                c.change)
                c.change(drives);
            return platform::WinError::Success;
        });
        drives.writeFile("L:\\p.vek", stored::ProjectFile::compose("e:", "HD", {"S:\\data"}));
        const RunOutcome outcome = engine.run("L:\\p.vek", {"S:\\data"}, {Dest});
        platform::setFaultHook({});
        EXPECT_GE(opened, 3) << "the cleaning never opened the destination";
        return seenAfter(host, drives, outcome);
    }
};

TEST_P(CleaningRecorded, AsTheWholeWalk) {
    int listedByWhole = 0;
    int listedByRecorded = 0;
    const Seen whole = runOnce(0, listedByWhole);
    const Seen recorded = runOnce(100000, listedByRecorded);
    // The progress count and the guard's count list it either way; the whole walk once more.
    EXPECT_EQ(listedByWhole, 3);
    if (GetParam().name == std::string("nothingChanges") ||
        GetParam().name == std::string("nothingToRemove")) {
        EXPECT_EQ(listedByRecorded, 2);
    }
    expectSameRun(recorded, whole);
}

const std::vector<std::string> Source = {"a\\a1\\x\\", "a\\a2\\", "b\\b1\\y\\",
                                         "b\\b2\\",    "c\\c1\\", "c\\f.txt=c"};

std::vector<std::string> withSource(std::vector<std::string> more) {
    more.insert(more.begin(), Source.begin(), Source.end());
    return more;
}

// Superfluous folders at several depths, one with a user's file, and one next to a kept one.
const std::vector<std::string> Mirror = withSource(
    {"old\\deep\\", "a\\a1\\gone\\", "a\\a1\\x\\gone2\\f.txt=12345", "b\\b1\\y\\z\\", "b\\b9\\"});

INSTANTIATE_TEST_SUITE_P(
    Changes, CleaningRecorded,
    ::testing::Values(RecordedCase{"nothingChanges", Source, Mirror, {}},
                      RecordedCase{"nothingToRemove", Source, Source, {}},
                      RecordedCase{"recordedFolderGoneMeanwhile", Source, Mirror,
                                   [](const auto& d) { removeAll(d, Dest + "\\a\\a1\\gone"); }},
                      RecordedCase{
                          "sourceMakesARecordedFolder", Source, Mirror,
                          [](const auto& d) { makeFolder(d, "S:\\data\\a\\a1\\gone\\new"); }},
                      RecordedCase{"sourceLosesAFolderOnTheWay", Source, Mirror,
                                   [](const auto& d) { removeAll(d, "S:\\data\\b\\b1"); }},
                      RecordedCase{"folderOnTheWayTurnsReadOnly", Source, Mirror,
                                   [](const auto&) {
                                       ASSERT_TRUE(platform::succeeded(
                                           platform::setReadOnly(Dest + "\\b\\b1", true)));
                                   },
                                   1},
                      RecordedCase{"folderOnTheWaySwappedForALinkOutside", Source, Mirror,
                                   [](const auto& d) {
                                       removeAll(d, Dest + "\\a\\a1");
                                       fs::create_directory_symlink(d.host("X:\\outside"),
                                                                    d.host(Dest + "\\a\\a1"));
                                   }},
                      RecordedCase{"recordedFolderSwappedForALinkOutside", Source, Mirror,
                                   [](const auto& d) {
                                       removeAll(d, Dest + "\\b\\b9");
                                       fs::create_directory_symlink(d.host("X:\\outside"),
                                                                    d.host(Dest + "\\b\\b9"));
                                   }},
                      RecordedCase{"recordedFolderTurnsReadOnly", Source, Mirror,
                                   [](const auto&) {
                                       ASSERT_TRUE(platform::succeeded(
                                           platform::setReadOnly(Dest + "\\a\\a1\\gone", true)));
                                   },
                                   1}),
    [](const auto& tp) { return std::string(tp.param.name); });

} // namespace
