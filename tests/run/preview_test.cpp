// The preview (a dry run of the whole run) against the run that follows it: the folders it says
// would be created and removed are the ones the run then creates and removes, items that nest
// included, and nothing changes while it looks. The progress a run tells its host.
#include "run_test_host.h"
#include "stored/run_counts.h"

#include <filesystem>

using namespace runtest;
using run::RunOutcome;

namespace {

namespace fs = std::filesystem;

const std::string Mirror = "e:\\VEKcopy_drive_S";

// A Windows path on E: as listTree("E:\\") gives it: relative, "\\" at the end.
std::string listed(const std::string& winPath) {
    return winPath.substr(3) + "\\";
}

// What the preview's lines say would be made and removed, as listings of E:. A destination
// that would be made brings its missing parents; a removed folder takes everything below it.
struct Named {
    std::vector<std::string> created;
    std::vector<std::string> removed;
};

Named namedBy(const std::vector<std::string>& lines, const std::vector<std::string>& before) {
    Named n;
    auto existed = [&](const std::string& l) {
        return std::find(before.begin(), before.end(), l) != before.end();
    };
    for (const auto& line : lines) {
        if (line.rfind("Directory ", 0) == 0 && line.ends_with(" would be created")) {
            std::string path = line.substr(10, line.size() - 10 - 17);
            for (; path.size() > 3 && !existed(listed(path)); path.resize(path.rfind('\\')))
                n.created.push_back(listed(path));
        } else if (const auto at = line.find(" would be created in "); line.rfind("dir ", 0) == 0) {
            n.created.push_back(listed(line.substr(at + 21) + "\\" + line.substr(4, at - 4)));
        } else if (const auto cut = line.find(" would be removed, with ");
                   cut != std::string::npos) {
            const std::string top = listed(line.substr(0, cut));
            for (const auto& l : before)
                if (l.rfind(top, 0) == 0 && l.back() == '\\')
                    n.removed.push_back(l);
        }
    }
    std::sort(n.created.begin(), n.created.end());
    std::sort(n.removed.begin(), n.removed.end());
    return n;
}

// The folders of one listing that the other lacks.
std::vector<std::string> foldersMissingFrom(const std::vector<std::string>& from,
                                            const std::vector<std::string>& other) {
    std::vector<std::string> out;
    for (const auto& l : from)
        if (l.back() == '\\' && std::find(other.begin(), other.end(), l) == other.end())
            out.push_back(l);
    return out;
}

struct PreviewCase {
    const char* name;
    std::vector<std::string> source; // below the root of S:
    std::vector<std::string> mirror; // below e:\VEKcopy_drive_S
    std::vector<std::string> items;
};

class PreviewThenRun : public RunFixture, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewThenRun, NamesWhatTheRunThenDoes) {
    const PreviewCase& c = GetParam();
    drives.makeTree("S:\\", c.source);
    if (!c.mirror.empty())
        drives.makeTree(Mirror, c.mirror);
    TSettings.programdir = "L:";
    const auto sourceBefore = drives.listTree("S:\\");
    const auto before = drives.listTree("E:\\");

    engine.setOptions({run::Volume::Normal, true, true});
    EXPECT_EQ(runProject(c.items), RunOutcome::Completed);
    EXPECT_EQ(drives.listTree("E:\\"), before) << "the preview changed the destination";
    EXPECT_FALSE(fs::exists(drives.host("L:\\Veklogtmp.txt"))) << "the preview wrote the log";
    EXPECT_FALSE(fs::exists(drives.host("L:\\runcounts.his"))) << "the preview kept a count";
    ASSERT_FALSE(host.lines.empty());
    EXPECT_EQ(host.lines.front(),
              "PREVIEW: nothing is created or removed, and the run log is not written");
    EXPECT_TRUE(host.hasLineStartingWith("Preview: "));
    const Named named = namedBy(host.lines, before);
    const auto previewLines = host.lines;
    const std::int32_t previewAdded = runwide.foldersadded;
    const std::int32_t previewRemoved = runwide.foldersremoved;

    host.lines.clear();
    engine.setOptions({run::Volume::Normal, true, false});
    EXPECT_EQ(runProject(c.items), RunOutcome::Completed);
    const auto after = drives.listTree("E:\\");
    EXPECT_EQ(named.created, foldersMissingFrom(after, before));
    EXPECT_EQ(named.removed, foldersMissingFrom(before, after));
    EXPECT_EQ(previewAdded, runwide.foldersadded);
    EXPECT_EQ(previewRemoved, runwide.foldersremoved);
    EXPECT_EQ(drives.listTree("S:\\"), sourceBefore);
    for (const auto& l : previewLines)
        EXPECT_EQ(l.find("PREVIEW"), l.rfind("PREVIEW", 0) == 0 ? 0 : std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, PreviewThenRun,
    ::testing::Values(
        PreviewCase{"firstRun", {"data\\a\\b\\", "data\\c\\"}, {}, {"S:\\data"}},
        PreviewCase{"mirrorWithSuperfluousFolders",
                    {"data\\a\\", "data\\c\\d\\"},
                    {"data\\a\\old\\x.txt", "data\\c\\", "data\\gone\\g\\h.txt", "data\\gone2\\"},
                    {"S:\\data"}},
        PreviewCase{"nestedOuterFirst",
                    {"data\\a\\b\\c\\", "data\\x\\"},
                    {"data\\a\\stale\\f.txt", "data\\old\\"},
                    {"S:\\data", "S:\\data\\a"}},
        PreviewCase{
            "nestedInnerFirst", {"data\\a\\b\\", "data\\y\\"}, {}, {"S:\\data\\a", "S:\\data"}},
        PreviewCase{"nestedInnerFirstIntoAMirror",
                    {"data\\a\\b\\", "data\\y\\"},
                    {"data\\z\\", "data\\a\\q\\"},
                    {"S:\\data\\a", "S:\\data"}},
        PreviewCase{"theSameItemTwice",
                    {"data\\a\\", "data\\b\\c\\"},
                    {"data\\old\\o.txt", "data\\a\\"},
                    {"S:\\data", "S:\\data"}},
        PreviewCase{"nestedThreeDeep",
                    {"data\\a\\b\\c\\d\\"},
                    {"data\\a\\gone\\", "data\\a\\b\\gone\\x.txt"},
                    {"S:\\data\\a\\b", "S:\\data", "S:\\data\\a"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

class Preview : public RunFixture {};

// Escape stops a preview as it stops a run.
TEST_F(Preview, EscapeStopsIt) {
    std::vector<std::string> tree;
    for (int i = 0; i < 20; ++i)
        tree.push_back("data\\f" + std::to_string(i) + "\\");
    drives.makeTree("S:\\", tree);
    host.onInput = [&] {
        if (host.inputCalls == 6)
            host.escape = true;
    };
    host.boxes.answerYes();
    engine.setOptions({run::Volume::Normal, true, true});
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Stopped);
    EXPECT_TRUE(host.boxes.wasShown("You really want to stop the execution of the project"));
    EXPECT_TRUE(
        host.hasLine("Emergency stop executed by user... project not completely finished!!"));
    EXPECT_TRUE(host.hasLineStartingWith("Preview: "));
    EXPECT_FALSE(fs::exists(drives.host("E:\\VEKcopy_drive_S")));
    EXPECT_EQ(host.statuses.back(), "Preview end");
}

// While a preview goes on, the window may change the volume and the log, never turn it into a
// run.
TEST_F(Preview, StaysAPreviewWhenTheOptionsChange) {
    drives.makeTree("S:\\", {"data\\a\\", "data\\b\\"});
    host.onInput = [&] { engine.setOptions({run::Volume::Extended, true, false}); };
    engine.setOptions({run::Volume::Normal, true, true});
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    EXPECT_FALSE(fs::exists(drives.host("E:\\VEKcopy_drive_S")));
    EXPECT_FALSE(fs::exists(drives.host("L:\\Veklogtmp.txt")));
    EXPECT_TRUE(host.hasLineStartingWith("dir a would be created in "));
}

// ---- progress --------------------------------------------------------------------------------

class Progress : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        TSettings.programdir = "L:";
        drives.makeTree("S:\\", {"data\\a\\b\\", "data\\c\\", "data\\d\\e\\f\\"});
    }
    // done goes up one folder at a time; the last report is the finished one.
    void expectMoving(std::int64_t folders) {
        ASSERT_FALSE(host.progressSeen.empty());
        std::int64_t done = 0;
        for (const auto& p : host.progressSeen) {
            EXPECT_GE(p.done, done);
            EXPECT_LE(p.done, done + 1);
            done = p.done;
        }
        EXPECT_TRUE(host.progressSeen.back().finished);
        EXPECT_EQ(host.progressSeen.back().done, folders);
        EXPECT_EQ(host.progressSeen.back().added, runwide.foldersadded);
        EXPECT_EQ(host.progressSeen.back().removed, runwide.foldersremoved);
    }
};

// A first run into an empty destination knows no count: the bar stays indeterminate. The next
// run of the project knows the count of this one, from the start.
TEST_F(Progress, ExpectedIsKnownAfterAFirstRun) {
    ASSERT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    expectMoving(7);
    for (const auto& p : host.progressSeen)
        EXPECT_EQ(p.expected, -1);
    EXPECT_EQ(stored::lastRunCount("L:", "L:\\p.vek"), 7);

    host.progressSeen.clear();
    drives.makeTree("S:\\", {"data\\new\\"});
    ASSERT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    expectMoving(8);
    EXPECT_EQ(host.progressSeen.front().expected, 7);
    EXPECT_EQ(host.progressSeen.back().expected, 7);
    EXPECT_EQ(stored::lastRunCount("L:", "L:\\p.vek"), 8);
}

// Without a kept count the mirror is counted before the walk (indeterminate until then); a
// preview keeps no count.
TEST_F(Progress, AFirstRunCountsTheMirror) {
    drives.makeTree(Mirror + "\\data", {"a\\b\\", "c\\", "old\\x\\"});
    engine.setOptions({run::Volume::Normal, true, true});
    ASSERT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    expectMoving(7);
    EXPECT_EQ(host.progressSeen.front().expected, -1);
    EXPECT_EQ(host.progressSeen.back().expected, 6);
    EXPECT_TRUE(host.progressSeen.back().preview);
    EXPECT_EQ(stored::lastRunCount("L:", "L:\\p.vek"), std::nullopt);
}

} // namespace
