// The run with the read-ahead on reports, asks and counts exactly as without it, also when a
// folder changes after the read-ahead has listed it and before the walk comes to it: the walk
// decides only on what it finds itself.
#include "platform/file_system.h"
#include "platform/read_ahead.h"
#include "seen_run.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace runtest;
using run::RunOutcome;

namespace {

struct ChangeCase {
    const char* name;
    std::vector<std::string> source;      // below S:\data
    std::vector<std::string> destination; // below the item's destination folder
    // The folder (a Windows path) before whose listing by the walk the change is made; with the
    // read-ahead on, only after the read-ahead has listed it.
    std::string at;
    std::function<void(const testsupport::TempDrives&)> change;
    bool answerYes = false;
};

class RunWithReadAhead : public ::testing::TestWithParam<ChangeCase> {
  protected:
    const platform::ReadAheadSettings saved = platform::readAheadSettings();
    void TearDown() override {
        platform::setFaultHook({});
        platform::setReadAheadSettings(saved);
        runwide = RunWideState{};
    }

    // The case's run on fresh drives; readAheadFirst tells whether the read-ahead listed the
    // changed folder before the walk did.
    Seen runOnce(bool readAhead, bool& readAheadFirst) {
        const ChangeCase& c = GetParam();
        // Few threads, a small window and no pause: the read-ahead races the walk throughout.
        platform::setReadAheadSettings(
            platform::ReadAheadSettings{readAhead ? 4 : 0, readAhead ? 6 : 0, false, 4096});
        testsupport::TempDrives drives;
        prepareDrives(drives, c.source, c.destination);
        ScriptHost host;
        run::RunEngine engine{host};
        engine.setOptions({run::Volume::Extended, true, false});
        if (c.answerYes)
            host.boxes.answerYes(4);

        std::mutex mutex;
        std::condition_variable listed;
        bool seenAhead = false;
        bool changed = false;
        const std::string at = drives.host(c.at);
        platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
            if (path != at)
                return platform::WinError::Success;
            std::unique_lock lock(mutex);
            if (op == platform::FsOp::ReadAhead) {
                seenAhead = true;
                listed.notify_all();
            } else if (op == platform::FsOp::List && !changed) {
                if (readAhead)
                    listed.wait_for(lock, std::chrono::seconds(5), [&] { return seenAhead; });
                readAheadFirst = seenAhead;
                changed = true;
                c.change(drives);
            }
            return platform::WinError::Success;
        });
        drives.writeFile("L:\\p.vek", stored::ProjectFile::compose("e:", "HD", {"S:\\data"}));
        const RunOutcome outcome = engine.run("L:\\p.vek", {"S:\\data"}, {Dest});
        platform::setFaultHook({});
        const Seen seen = seenAfter(host, drives, outcome);
        EXPECT_TRUE(changed) << "the walk never listed " << c.at;
        return seen;
    }
};

TEST_P(RunWithReadAhead, ReportsAsksAndCountsAsWithout) {
    bool unused = false;
    bool readAheadFirst = false;
    const Seen without = runOnce(false, unused);
    const Seen with = runOnce(true, readAheadFirst);
    EXPECT_TRUE(readAheadFirst) << "the read-ahead never came before the walk";
    expectSameRun(with, without);
}

// A tree deep and wide enough that the read-ahead has a window to run in.
const std::vector<std::string> Tree = {"a\\a1\\x\\", "a\\a2\\", "b\\b1\\y\\", "b\\b2\\",
                                       "b\\b3\\z\\", "c\\c1\\", "c\\f.txt=c"};

std::vector<std::string> withTree(std::vector<std::string> more) {
    more.insert(more.begin(), Tree.begin(), Tree.end());
    return more;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RunWithReadAhead,
    ::testing::Values(ChangeCase{"sourceFolderGainsAFolder",
                                 Tree,
                                 {},
                                 "S:\\data\\b\\b3",
                                 [](const auto& d) {
                                     makeFolder(d, "S:\\data\\b\\b3\\new\\deeper");
                                 }},
                      ChangeCase{"sourceFolderLosesItsFolders",
                                 Tree,
                                 {},
                                 "S:\\data\\b",
                                 [](const auto& d) {
                                     removeAll(d, "S:\\data\\b\\b1");
                                     removeAll(d, "S:\\data\\b\\b3");
                                 }},
                      ChangeCase{"sourceFolderTurnsIntoAFile", Tree, Tree, "S:\\data\\c",
                                 [](const auto& d) {
                                     removeAll(d, "S:\\data\\c\\c1");
                                     d.writeFile("S:\\data\\c\\c1", "now a file");
                                 }},
                      ChangeCase{"mirrorFolderGainsASuperfluousTree", Tree, Tree, Dest + "\\b\\b1",
                                 [](const auto& d) {
                                     makeFolder(d, Dest + "\\b\\b1\\old\\deep");
                                     d.writeFile(Dest + "\\b\\b1\\old\\deep\\f.txt", "12345");
                                 }},
                      ChangeCase{"mirrorFolderLosesAFolderTheSourceHas", Tree, Tree, Dest + "\\a",
                                 [](const auto& d) { removeAll(d, Dest + "\\a\\a1"); }},
                      ChangeCase{"sourceCounterpartGoesBeforeTheCleaningLooks", Tree,
                                 withTree({"b\\b2\\mine.txt=user"}), Dest + "\\b",
                                 [](const auto& d) { removeAll(d, "S:\\data\\b\\b2"); }},
                      ChangeCase{"mirrorFolderTurnsReadOnly", Tree, Tree, Dest + "\\c",
                                 [](const auto&) {
                                     ASSERT_TRUE(platform::succeeded(
                                         platform::setReadOnly(Dest + "\\c\\c1", true)));
                                 },
                                 true},
                      ChangeCase{"mirrorFolderSwappedForALinkOutside", Tree, Tree, Dest + "\\b",
                                 [](const auto& d) {
                                     removeAll(d, Dest + "\\b\\b3");
                                     fs::create_directory_symlink(d.host("X:\\outside"),
                                                                  d.host(Dest + "\\b\\b3"));
                                 }}),
    [](const auto& tp) { return std::string(tp.param.name); });

} // namespace
