// The cleaning's safety nets while the source changes under a run: the guard's count is the
// plan (nothing it did not find is removed), and a source that empties, or is no longer the
// folder it was, leaves its item as it is, with a line that says why. The trash is off in every
// case, so that any removal nobody asked for is a file the test finds missing.
#include "data_safety_fixture.h"
#include "platform/file_system.h"

#include <atomic>
#include <mutex>
#include <tuple>

using namespace runtest;
using run::RunOutcome;

namespace {

// A tmpfs mounted at a host folder in a private mount namespace of this test process, which
// a case can take away lazily (as a disk pulled out, or `umount -l`).
class PrivateTmpfs {
  public:
    explicit PrivateTmpfs(const std::string& at) : m_at(at) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        m_mounted = mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16m") == 0;
    }
    ~PrivateTmpfs() { detach(); }
    PrivateTmpfs(const PrivateTmpfs&) = delete;
    PrivateTmpfs& operator=(const PrivateTmpfs&) = delete;
    [[nodiscard]] bool ok() const { return m_mounted; }
    void detach() {
        if (m_mounted.exchange(false))
            umount2(m_at.c_str(), MNT_DETACH);
    }

  private:
    std::string m_at;
    std::atomic<bool> m_mounted{false};
};

enum class Stage { BeforeTheCount, DuringTheCount, BetweenCountAndCleaning, DuringTheCleaning };
enum class How { Move, LazyUnmount };
// Default: the cleaning goes straight to the planned folders; Extended and a read-only mirror
// folder make it walk the whole mirror.
enum class Walk { Default, Extended, ReadOnlyFolder };

const char* name(Stage s) {
    switch (s) {
    case Stage::BeforeTheCount:
        return "beforeTheCount";
    case Stage::DuringTheCount:
        return "duringTheCount";
    case Stage::BetweenCountAndCleaning:
        return "betweenCountAndCleaning";
    case Stage::DuringTheCleaning:
        return "duringTheCleaning";
    }
    return "";
}

const char* name(Walk w) {
    switch (w) {
    case Walk::Default:
        return "default";
    case Walk::Extended:
        return "extended";
    case Walk::ReadOnlyFolder:
        return "readOnlyFolder";
    }
    return "";
}

constexpr int Folders = 8;

// The item's destination folder is opened by the progress's count of the mirror first (no run
// count is kept in the tests), then by the guard's count, then by the cleaning.
constexpr int CountOpens = 2;
constexpr int CleaningOpens = 3;

// Every file below a host folder with its bytes.
Snapshot filesBelow(const std::string& root) {
    Snapshot files;
    for (const auto& [rel, what] : snapshot(root))
        if (what.rfind("f:", 0) == 0)
            files[rel] = what;
    return files;
}

class SourceChanges : public DataSafety {
  protected:
    void SetUp() override {
        DataSafety::SetUp();
        plantSentinels();
        // Questions about read-only folders are answered Yes (go on past them); every other
        // question, the guard's above all, takes the default No.
        host.boxes.answerBy([](const std::string& text) -> std::optional<bool> {
            if (text.find("READONLY") != std::string::npos)
                return true;
            return std::nullopt;
        });
    }

    void makeSource() {
        std::vector<std::string> source{"f.txt=source file"};
        for (int i = 0; i < Folders; ++i)
            source.push_back("d" + std::to_string(i) + "\\x\\");
        drives.makeTree("S:\\data", source);
    }
    // The mirror: every source folder with the user's files in it, and one superfluous folder
    // without any, which the count finds and the cleaning may remove.
    void makeMirror() {
        std::vector<std::string> mirror{"old\\"};
        for (int i = 0; i < Folders; ++i) {
            const std::string d = "d" + std::to_string(i);
            mirror.push_back(d + "\\note.txt=mine " + d);
            mirror.push_back(d + "\\x\\deep.txt=deep " + d);
        }
        drives.makeTree(Dest, mirror);
    }
    // The source's contents moved away, one rename each, as a sync tool or a user would.
    void moveSourceAway() {
        const std::string data = drives.host("S:\\data");
        const std::string away = drives.host("X:\\moved");
        fs::create_directories(away);
        for (const auto& entry : fs::directory_iterator(data))
            fs::rename(entry.path(), away + "/" + entry.path().filename().string());
    }

    // Every file of the user's that was in the mirror is there still, unchanged; nothing
    // outside the mirror changed but what the case itself did to the source.
    void expectNothingLost(const Snapshot& mirrorFiles, const Snapshot& outside) {
        EXPECT_EQ(filesBelow(drives.host(Dest)), mirrorFiles);
        EXPECT_EQ(snapshot(drives.host("X:\\sentinel")), outside);
        EXPECT_EQ(drives.readFile("E:\\other.txt"), "next to the mirror");
        EXPECT_EQ(drives.readFile("E:\\VEKcopy_drive_T\\else\\x.txt"), "another item");
    }
};

class SourceEmpties : public SourceChanges,
                      public ::testing::WithParamInterface<std::tuple<Stage, How, Walk>> {
  protected:
    // The line that tells why the run did not clean the item as it would have.
    static std::string expectedLine(Stage stage, How how, Walk walk) {
        const std::string left = "Item S:\\data left as it is: its source ";
        if (how == How::LazyUnmount)
            return left + "is no longer the folder it was when the run started. Nothing more is "
                          "removed from its mirror or made in it; the next run counts again.";
        switch (stage) {
        case Stage::BeforeTheCount:
            return "Item S:\\data skipped: its mirror is kept as it is.";
        case Stage::DuringTheCount:
        case Stage::BetweenCountAndCleaning:
            return left + "became empty during the run. Nothing more is removed from its mirror "
                          "or made in it; the next run counts again.";
        case Stage::DuringTheCleaning:
            break;
        }
        return walk == Walk::Default
                   ? Dest + "\\old removed"
                   : "Superfluous folders left for the next run: " + std::to_string(Folders);
    }
};

TEST_P(SourceEmpties, NothingTheCountDidNotFindIsRemoved) {
    const auto [stage, how, walk] = GetParam();
    drives.makeTree("S:\\", {"data\\"});
    std::optional<PrivateTmpfs> tmpfs;
    if (how == How::LazyUnmount) {
        tmpfs.emplace(drives.host("S:\\data"));
        if (!tmpfs->ok()) {
            GTEST_SKIP() << "SKIPPED: no private mount namespace (unshare) on this machine";
        }
    }
    makeSource();
    makeMirror();
    if (walk == Walk::ReadOnlyFolder) {
        ASSERT_TRUE(platform::succeeded(platform::setReadOnly(Dest + "\\d3", true)));
    }
    if (walk == Walk::Extended)
        setReport(run::Volume::Extended);
    const Snapshot mirrorFiles = filesBelow(drives.host(Dest));
    const Snapshot outside = snapshot(drives.host("X:\\sentinel"));

    const std::string dest = drives.host(Dest);
    std::mutex lock;
    int destOpened = 0;
    bool changed = false;
    auto change = [&] {
        changed = true;
        if (how == How::Move)
            moveSourceAway();
        else
            tmpfs->detach();
    };
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        const std::lock_guard<std::mutex> held(lock);
        if (changed)
            return platform::WinError::Success;
        if (op == platform::FsOp::OpenFolder && path == dest)
            ++destOpened;
        const bool below = path.rfind(dest + "/", 0) == 0;
        switch (stage) {
        case Stage::BeforeTheCount:
            if (destOpened == CountOpens)
                change();
            break;
        case Stage::DuringTheCount:
            if (destOpened == CountOpens && op == platform::FsOp::List && path == dest + "/d4")
                change();
            break;
        case Stage::BetweenCountAndCleaning:
            if (destOpened == CleaningOpens)
                change();
            break;
        case Stage::DuringTheCleaning:
            if (destOpened == CleaningOpens && op == platform::FsOp::Attributes && below)
                change();
            break;
        }
        return platform::WinError::Success;
    });
    const RunOutcome outcome = runProject({"S:\\data"});
    platform::setFaultHook({});
    ASSERT_TRUE(changed) << "the case never came to its stage";

    expectNothingLost(mirrorFiles, outside);
    EXPECT_TRUE(host.hasLine(expectedLine(stage, how, walk))) << expectedLine(stage, how, walk);
    // Whatever the cleaning did not do because the source changed makes vekrun end with 3.
    const bool told = engine.skippedItems() + engine.itemsLeft() + engine.foldersLeft() > 0;
    const bool cleanRun = how == How::Move && stage == Stage::DuringTheCleaning &&
                          walk == Walk::Default; // the plan was done whole
    EXPECT_EQ(outcome, RunOutcome::Completed);
    EXPECT_EQ(told, !cleanRun);
    // No folder of the mirror went, but the one the count found.
    for (int i = 0; i < Folders; ++i)
        EXPECT_TRUE(fs::is_directory(drives.host(Dest + "\\d" + std::to_string(i) + "\\x")));
}

INSTANTIATE_TEST_SUITE_P(
    Stages, SourceEmpties,
    ::testing::Combine(::testing::Values(Stage::BeforeTheCount, Stage::DuringTheCount,
                                         Stage::BetweenCountAndCleaning, Stage::DuringTheCleaning),
                       ::testing::Values(How::Move, How::LazyUnmount),
                       ::testing::Values(Walk::Default, Walk::Extended, Walk::ReadOnlyFolder)),
    [](const auto& tp) {
        return std::string(name(std::get<0>(tp.param))) +
               (std::get<1>(tp.param) == How::Move ? "ByMove_" : "ByLazyUnmount_") +
               name(std::get<2>(tp.param));
    });

// Most of the source goes between the count and the cleaning: the cleaning removes what the
// count found (and only that), whichever way it takes to it.
TEST_F(SourceChanges, MostOfTheSourceGoesAfterTheCount) {
    for (const Walk walk : {Walk::Default, Walk::Extended}) {
        SCOPED_TRACE(walk == Walk::Default ? "straight to the plan" : "the whole walk");
        fs::remove_all(drives.host(Dest));
        fs::remove_all(drives.host("S:\\data"));
        fs::remove_all(drives.host("X:\\moved"));
        drives.makeTree("S:\\", {"data\\"});
        makeSource();
        makeMirror();
        runwide = RunWideState{};
        host.lines.clear();
        setReport(walk == Walk::Extended ? run::Volume::Extended : run::Volume::Normal);
        const Snapshot mirrorFiles = filesBelow(drives.host(Dest));
        const Snapshot outside = snapshot(drives.host("X:\\sentinel"));
        const std::string dest = drives.host(Dest);
        int destOpened = 0;
        platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
            if (op == platform::FsOp::OpenFolder && path == dest && ++destOpened == CleaningOpens) {
                moveSourceAway();
                fs::rename(drives.host("X:\\moved\\d5"), drives.host("S:\\data\\d5"));
            }
            return platform::WinError::Success;
        });
        EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
        platform::setFaultHook({});
        expectNothingLost(mirrorFiles, outside);
        EXPECT_FALSE(fs::exists(drives.host(Dest + "\\old")));
        EXPECT_EQ(runwide.foldersremoved, 1);
        EXPECT_EQ(engine.foldersLeft(), walk == Walk::Default ? 0 : Folders - 1);
    }
}

// The plan holds no more than its limit: the folders found past it are left for the next run,
// never removed on the walk's word alone.
TEST_F(SourceChanges, FoldersPastThePlansLimitAreLeft) {
    drives.makeTree("S:\\", {"data\\keep\\"});
    drives.makeTree(Dest, {"keep\\", "a\\", "b\\", "c\\", "e\\"});
    engine.setRecordLimit(1);
    engine.setPlanLimit(2);
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    EXPECT_EQ(runwide.foldersremoved, 2);
    EXPECT_EQ(engine.foldersLeft(), 2);
    EXPECT_EQ(drives.listTree(Dest).size(), 3U); // keep and the two left
    EXPECT_TRUE(host.hasLine("Superfluous folders left for the next run: 2"));
}

} // namespace

// Source folders that go away while they are counted, and a plan that holds the user's files:
// the guard asks, with the figures it has (No keeps the mirror as it is).
TEST_F(SourceChanges, FoldersGoneWhileCountedAreAskedAbout) {
    drives.makeTree("S:\\", {"data\\"});
    makeSource();
    makeMirror();
    drives.makeTree(Dest, {"old\\kept by me.txt=mine"});
    const Snapshot mirrorFiles = filesBelow(drives.host(Dest));
    const std::string dest = drives.host(Dest);
    int destOpened = 0;
    bool moved = false;
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        if (op == platform::FsOp::OpenFolder && path == dest)
            ++destOpened;
        // The count's first look into a mirror folder: every other source folder goes.
        if (!moved && destOpened == CountOpens && op == platform::FsOp::List &&
            path.rfind(dest + "/d", 0) == 0) {
            moved = true;
            const std::string listed = path.substr(dest.size() + 1, 2);
            for (int i = 0; i < Folders; ++i) {
                const std::string d = "d" + std::to_string(i);
                if (d != listed)
                    fs::rename(drives.host("S:\\data\\" + d), drives.host("X:\\" + d));
            }
        }
        return platform::WinError::Success;
    });
    EXPECT_EQ(runProject({"S:\\data"}), RunOutcome::Completed);
    platform::setFaultHook({});
    ASSERT_TRUE(moved);
    ASSERT_EQ(host.boxes.count(), 1U);
    const std::string asked = host.boxes.texts()[0];
    EXPECT_EQ(asked.rfind("The source S:\\data changed while the run counted: ", 0), 0U) << asked;
    EXPECT_NE(asked.find("folders went away. The run would remove 1 folder of the mirror " + Dest +
                         ", with 1 file of yours. Remove them?"),
              std::string::npos)
        << asked;
    EXPECT_TRUE(host.hasLine("Item S:\\data skipped: its mirror is kept as it is."));
    EXPECT_EQ(filesBelow(drives.host(Dest)), mirrorFiles);
}
