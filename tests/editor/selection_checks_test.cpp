// The three checks and Check All: their results, their failures, labels that keep their text
// until their own check succeeds again, and walks that run beside the window: it answers while
// they count, Esc or the button stops them, and closing the editor ends them.
#include "editor_fixture.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace editortest {
namespace {

using editor::CheckLabel;
using editor::Field;

// Lets the window's thread run until done() holds; false when it did not within 20 s.
bool runUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 20000);
}

// Holds a check's walk at the opening of one folder, through the platform's fault hook (which
// the walk calls on its own thread), until released; counts the folders opened after that.
class HeldWalk {
  public:
    explicit HeldWalk(std::string hostFolder) : m_held(std::move(hostFolder)) {
        platform::setFaultHook([this](platform::FsOp op, const std::string& host) {
            if (op != platform::FsOp::OpenFolder)
                return platform::WinError::Success;
            std::unique_lock lock(m_mutex);
            if (m_released)
                ++m_openedAfter;
            if (host == m_held && !m_released) {
                m_reached = true;
                m_changed.wait(lock, [this] { return m_released; });
            }
            return platform::WinError::Success;
        });
    }
    ~HeldWalk() {
        release();
        platform::setFaultHook({});
    }
    HeldWalk(const HeldWalk&) = delete;
    HeldWalk& operator=(const HeldWalk&) = delete;

    [[nodiscard]] bool reached() {
        std::lock_guard lock(m_mutex);
        return m_reached;
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    [[nodiscard]] int openedAfter() {
        std::lock_guard lock(m_mutex);
        return m_openedAfter;
    }

  private:
    std::string m_held;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_released = false;
    int m_openedAfter = 0;
};

class Checks : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        drives.makeTree("D:\\", {"Big\\", "Big\\one\\", "Big\\two\\deep\\", "Big\\three\\",
                                 "Small\\", "Chain\\a\\b\\c\\d\\e\\", "Huge\\f.bin"});
        drives.writeFile("D:\\Small\\f", std::string(12345, 's'));
        drives.writeFile("D:\\Big\\one\\million", std::string(1234567 - 12345, 'x'));
        drives.writeFile("D:\\Big\\two\\deep\\rest", std::string(12345, 'y'));
        drives.writeFile("D:\\file.bin", std::string(999, 'z'));
        // 3 GiB, sparse on the host: one more than fits 32 bits as a signed number.
        std::filesystem::resize_file(drives.host("D:\\Huge\\f.bin"), 3ULL * 1024 * 1024 * 1024);
    }
    std::string label(TprojecteditF& w, CheckLabel which) { return w.checkText(which); }
    static bool isFreeSize(const std::string& text) {
        return QRegularExpression("^[0-9]{1,3}(\\.[0-9]{3})* bytes$")
            .match(QString::fromStdString(text))
            .hasMatch();
    }
    // Presses a check's button and lets the window run until the check has ended.
    void check(TprojecteditF& w, const char* button) {
        child<QPushButton>(w, button)->click();
        EXPECT_TRUE(runUntil([&] { return !w.checks().running(); })) << button;
    }
    // Each check button's caption, and whether it can be pressed, in the order of the window.
    std::vector<std::string> buttons(TprojecteditF& w) {
        std::vector<std::string> out;
        for (const char* name :
             {"checkselsizeB", "CheckDirCountB", "CheckactfreesizeB", "CheckAllB"}) {
            const QPushButton* b = child<QPushButton>(w, name);
            out.push_back(b->text().toStdString() + (b->isEnabled() ? "" : " (disabled)"));
        }
        return out;
    }
    const std::vector<std::string> m_idleButtons{"Check", "Check", "Check", "Check All"};
};

struct SizeCase {
    const char* name;
    std::vector<std::string> items;
    std::vector<std::string> boxes;
    const char* selsize;  // nullptr: unchanged
    const char* dircount; // nullptr: unchanged
};

class SizeAndCount : public Checks, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeAndCount, FillTheirLabelsOrReport) {
    const SizeCase& c = GetParam();
    auto w = makeWindow();
    setItems(*w, c.items);
    check(*w, "checkselsizeB");
    check(*w, "CheckDirCountB");
    EXPECT_EQ(dialogs.texts(), c.boxes);
    EXPECT_EQ(label(*w, CheckLabel::selsizeL), c.selsize ? c.selsize : "not checked");
    EXPECT_EQ(label(*w, CheckLabel::DirCountL), c.dircount ? c.dircount : "not checked");
    EXPECT_EQ(w->statusText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SizeAndCount,
    ::testing::Values(
        SizeCase{"emptyList", {}, {}, "0 bytes", "0"},
        SizeCase{"belowOneThousand",
                 {"D:\\file.bin"},
                 {"FATAL ERROR: item D:\\file.bin is not a valid folder! Please correct."},
                 "999 bytes",
                 nullptr},
        SizeCase{"grouped", {"D:\\Big"}, {}, "1.234.567 bytes", "4"},
        SizeCase{"listedFoldersNotCounted", {"D:\\Big\\two", "D:\\Small"}, {}, "24.690 bytes", "1"},
        SizeCase{"fileAmongFolders",
                 {"D:\\Small", "D:\\file.bin"},
                 {"FATAL ERROR: item D:\\file.bin is not a valid folder! Please correct."},
                 "13.344 bytes",
                 nullptr},
        SizeCase{"secondOfThreeGone",
                 {"D:\\Small", "D:\\Gone", "D:\\file.bin"},
                 {"Item D:\\Gone does not exist! Please check.",
                  "FATAL ERROR: item D:\\Gone is not a valid folder! Please correct."},
                 "13.344 bytes",
                 nullptr},
        // Sizes are 64-bit throughout: 3 GiB is no negative number.
        SizeCase{"fileOfThreeGiB",
                 {"D:\\Huge\\f.bin"},
                 {"FATAL ERROR: item D:\\Huge\\f.bin is not a valid folder! Please correct."},
                 "3.221.225.472 bytes",
                 nullptr},
        SizeCase{"folderWithThreeGiB", {"D:\\Huge", "D:\\Small"}, {}, "3.221.237.817 bytes", "0"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Checks, AnUnreadableItemStopsTheSizeCheckAndKeepsItsLabel) {
    auto w = makeWindow();
    setItems(*w, {"D:\\Small"});
    check(*w, "checkselsizeB");
    ASSERT_EQ(label(*w, CheckLabel::selsizeL), "12.345 bytes");
    w->appendItem("D:\\Big");
    w->appendItem("D:\\file.bin");
    const std::string big = drives.host("D:\\Big");
    platform::setFaultHook([big](platform::FsOp op, const std::string& host) {
        return op == platform::FsOp::List && host == big ? platform::WinError::AccessDenied
                                                         : platform::WinError::Success;
    });
    check(*w, "checkselsizeB");
    const std::string root = drives.hostRoot('D');
    platform::setFaultHook([root](platform::FsOp op, const std::string& host) {
        return op == platform::FsOp::List && host == root ? platform::WinError::AccessDenied
                                                          : platform::WinError::Success;
    });
    w->deleteItem(1);
    check(*w, "checkselsizeB");
    platform::setFaultHook({});
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Unable to detect size of item D:\\Big. Use explorer!\n\n"
                                        "Cannot read D:\\Big: Access is denied.",
                                        "FATAL ERROR: Unable to detect size of item "
                                        "D:\\file.bin. Use explorer!"}));
    EXPECT_EQ(label(*w, CheckLabel::selsizeL), "12.345 bytes");
    EXPECT_EQ(w->statusText(), "");
}

// A folder anywhere at or below a listed item that cannot be opened, or opens and cannot be
// listed to the end, stops the size check and the count with the item named and the folder and
// the reason after it; neither takes it for an empty folder, and their labels stay as they were.
TEST_F(Checks, AFolderThatCannotBeReadAnywhereBelowAnItemStopsBothWalks) {
    const struct {
        const char* name;
        platform::FsOp op;
        const char* folder;
        platform::WinError error;
    } cases[] = {
        {"itemOpensButCannotBeListed", platform::FsOp::ListRead, "D:\\Big",
         platform::WinError::AccessDenied},
        {"belowCannotBeOpened", platform::FsOp::OpenFolder, "D:\\Big\\two\\deep",
         platform::WinError::AccessDenied},
        {"belowCannotBeListed", platform::FsOp::List, "D:\\Big\\two",
         platform::WinError::AccessDenied},
        {"belowOpensButCannotBeRead", platform::FsOp::ListRead, "D:\\Big\\three",
         platform::WinError::IoDevice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        auto w = makeWindow();
        setItems(*w, {"D:\\Small", "D:\\Big"});
        const std::string host = drives.host(c.folder);
        platform::setFaultHook([&](platform::FsOp op, const std::string& h) {
            return op == c.op && h == host ? c.error : platform::WinError::Success;
        });
        check(*w, "checkselsizeB");
        check(*w, "CheckDirCountB");
        platform::setFaultHook({});
        const std::string detail =
            "\n\nCannot read " + std::string(c.folder) + ": " + platform::winErrorText(c.error);
        EXPECT_EQ(dialogs.texts(),
                  (std::vector<std::string>{
                      "Unable to detect size of item D:\\Big. Use explorer!" + detail,
                      "Unable to count the folders of item D:\\Big. Use explorer!" + detail}));
        EXPECT_EQ(label(*w, CheckLabel::selsizeL), "not checked");
        EXPECT_EQ(label(*w, CheckLabel::DirCountL), "not checked");
        EXPECT_EQ(w->statusText(), "");
    }
}

// A folder of the kernel's that opens and cannot be listed (another process's map_files, which
// root without the system-administration capability cannot read), met for real: the size check
// names it.
TEST_F(Checks, AKernelFolderThatOpensButCannotBeListedStopsTheSizeCheck) {
    std::error_code listed;
    std::filesystem::directory_iterator probe("/proc/1/map_files", listed);
    if (!listed)
        GTEST_SKIP() << "this process may list /proc/1/map_files";
    platform::updateDriveMap([](platform::DriveMap& map) { map.map('P', "/proc/1"); });
    auto w = makeWindow();
    setItems(*w, {"P:\\map_files"});
    check(*w, "checkselsizeB");
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_TRUE(dialogs.texts()[0].starts_with("Unable to detect size of item P:\\map_files. Use "
                                               "explorer!\n\nCannot read P:\\map_files: "))
        << dialogs.texts()[0];
    EXPECT_EQ(label(*w, CheckLabel::selsizeL), "not checked");
}

// The status text of a check is painted before its walk, and its results reach screen readers
// as well as the screen.
TEST_F(Checks, PleaseWaitIsPaintedAndResultsReachScreenReaders) {
    struct PaintedTexts : QObject {
        QStatusBar* bar = nullptr;
        std::vector<std::string> texts;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && !bar->currentMessage().isEmpty())
                texts.push_back(bar->currentMessage().toStdString());
            return false;
        }
    };
    auto w = makeWindow();
    w->show();
    QApplication::processEvents();
    setItems(*w, {"D:\\Small"});
    w->setText(Field::destdriveC, "d:");
    PaintedTexts painted;
    painted.bar = child<QStatusBar>(*w, "StatusBar1");
    painted.bar->installEventFilter(&painted);
    check(*w, "CheckAllB");
    painted.bar->removeEventFilter(&painted);
    for (const char* text :
         {"Checking selected size... please wait!", "Counting folders... please wait!",
          "Checking free size... please wait!"})
        EXPECT_NE(std::find(painted.texts.begin(), painted.texts.end(), text), painted.texts.end())
            << text;
    auto described = [&](const char* name) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(child<QLabel>(*w, name));
        return face ? face->text(QAccessible::Description).toStdString() : std::string();
    };
    EXPECT_EQ(described("selsizeL"), "12.345 bytes");
    EXPECT_EQ(described("DirCountL"), "0");
    EXPECT_TRUE(isFreeSize(described("actfreesizeL"))) << described("actfreesizeL");
    auto fresh = makeWindow();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QLabel>(*fresh, "DirCountL"))
                  ->text(QAccessible::Description)
                  .toStdString(),
              "not checked");
}

// While a walk is held at D:\Chain\a\b\c\d (four folders entered, three of them counted), the
// window goes on answering: the status text tells how far the walk is, in the listed items' sum
// (D:\Big comes first with five folders), the running check's button reads Stop, the others
// wait, and typing reaches the window. Released, the walk ends and everything is as before.
TEST_F(Checks, TheWindowAnswersWhileAWalkRunsAndTheStatusTellsHowFarItIs) {
    const struct {
        const char* button;
        const char* stopName;
        std::vector<std::string> buttonsWhileRunning;
        const char* status;
        CheckLabel result;
        const char* resultText;
    } cases[] = {
        {"CheckDirCountB",
         "Stop counting directories",
         {"Check (disabled)", "Stop", "Check (disabled)", "Check All (disabled)"},
         "Counting folders... 7",
         CheckLabel::DirCountL,
         "9"},
        {"checkselsizeB",
         "Stop checking selected size",
         {"Stop", "Check (disabled)", "Check (disabled)", "Check All (disabled)"},
         "Checking selected size... 9 folders",
         CheckLabel::selsizeL,
         "1.234.567 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto w = makeWindow();
        w->show();
        QApplication::processEvents();
        setItems(*w, {"D:\\Big", "D:\\Chain"});
        w->checks().setStatusInterval(std::chrono::milliseconds(20));
        HeldWalk held(drives.host("D:\\Chain\\a\\b\\c\\d"));
        child<QPushButton>(*w, c.button)->click();
        ASSERT_TRUE(runUntil([&] { return held.reached(); }));
        EXPECT_TRUE(runUntil([&] { return w->statusText() == c.status; })) << w->statusText();
        EXPECT_EQ(buttons(*w), c.buttonsWhileRunning);
        EXPECT_EQ(child<QPushButton>(*w, c.button)->accessibleName().toStdString(), c.stopName);
        QTest::keyClicks(child<QLineEdit>(*w, "projnameE"), "typed");
        EXPECT_EQ(w->text(Field::projnameE), "typed");
        EXPECT_TRUE(w->checks().running());
        held.release();
        EXPECT_TRUE(runUntil([&] { return !w->checks().running(); }));
        EXPECT_EQ(label(*w, c.result), c.resultText);
        EXPECT_EQ(w->statusText(), "");
        EXPECT_EQ(buttons(*w), m_idleButtons);
        EXPECT_TRUE(dialogs.texts().empty());
    }
}

// A held walk stopped by Esc or by its button pressed again: the check ends without a box, its
// label keeps its text, Check All runs none of the checks after it, and the editor stays open;
// the next Esc closes it as ever.
TEST_F(Checks, EscOrTheButtonAgainStopsARunningCheck) {
    const struct {
        const char* name;
        const char* button;
        bool byEscape;
    } cases[] = {
        {"countByEscape", "CheckDirCountB", true},
        {"countByItsButton", "CheckDirCountB", false},
        {"checkAllByEscape", "CheckAllB", true},
        {"checkAllByItsButton", "CheckAllB", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = makeWindow();
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
        setItems(*w, {"D:\\Chain"});
        w->setText(Field::destdriveC, "d:");
        HeldWalk held(drives.host("D:\\Chain\\a\\b"));
        QPushButton* button = child<QPushButton>(*w, c.button);
        button->click();
        ASSERT_TRUE(runUntil([&] { return held.reached(); }));
        if (c.byEscape)
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w.get(), Qt::Key_Escape);
        else
            button->click();
        held.release();
        EXPECT_TRUE(runUntil([&] { return !w->checks().running(); }));
        EXPECT_LE(held.openedAfter(), 1);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(dialogs.texts().empty());
        for (CheckLabel which :
             {CheckLabel::selsizeL, CheckLabel::DirCountL, CheckLabel::actfreesizeL})
            EXPECT_EQ(label(*w, which), "not checked");
        EXPECT_EQ(w->statusText(), "");
        EXPECT_EQ(buttons(*w), m_idleButtons);
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w.get(), Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    }
}

// The editor closed by Cancel, left by Save & Run, or destroyed, while a walk is held: the
// walk is told to stop and waited for before the window goes or the run begins (it opens no
// more than one folder once let go), nothing is shown, and nothing of the check reaches the
// window afterwards.
TEST_F(Checks, ClosingTheEditorDuringACheckStopsAndWaitsForTheWalk) {
    enum class Leave { Cancel, SaveAndRun, Destroy };
    bool checkingAtRun = true;
    for (const Leave leave : {Leave::Cancel, Leave::SaveAndRun, Leave::Destroy}) {
        const bool destroyOnly = leave == Leave::Destroy;
        SCOPED_TRACE(static_cast<int>(leave));
        TprojecteditF* window = nullptr;
        deps.openrunform = [&](const std::string& path) {
            runs.push_back(path);
            checkingAtRun = window && window->checks().running();
        };
        auto w = makeWindow();
        window = w.get();
        w->setText(Field::destdriveC, "e:");
        w->setText(Field::projnameE, "left");
        w->show();
        QApplication::processEvents();
        setItems(*w, {"D:\\Big", "D:\\Chain"});
        HeldWalk held(drives.host("D:\\Chain\\a\\b"));
        child<QPushButton>(*w, "checkselsizeB")->click();
        ASSERT_TRUE(runUntil([&] { return held.reached(); }));
        // Let go only once the window's thread waits for the walk.
        std::thread letGo([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            held.release();
        });
        if (destroyOnly) {
            w.reset();
        } else {
            child<QPushButton>(*w, leave == Leave::Cancel ? "canceleditB" : "RunB")->click();
            EXPECT_FALSE(w->isVisible());
            EXPECT_FALSE(w->checks().running());
            EXPECT_EQ(w->statusText(), "");
            EXPECT_EQ(buttons(*w), m_idleButtons);
        }
        letGo.join();
        EXPECT_LE(held.openedAfter(), 1);
        QApplication::processEvents();
        if (w) {
            EXPECT_EQ(label(*w, CheckLabel::selsizeL), "not checked");
            w.reset();
        }
        EXPECT_TRUE(dialogs.texts().empty());
    }
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(checkingAtRun);
}

struct FreeCase {
    const char* name;
    const char* destdrive;
    const char* defaultdest;
    const char* box; // nullptr: the label is filled
};

class FreeSize : public Checks, public ::testing::WithParamInterface<FreeCase> {};

TEST_P(FreeSize, ReportsTheDrivesFreeBytesOrWhyNot) {
    const FreeCase& c = GetParam();
    TSettings.defaultdest = c.defaultdest;
    auto w = makeWindow();
    w->setText(Field::destdriveC, c.destdrive);
    check(*w, "CheckactfreesizeB");
    if (c.box) {
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.box});
        EXPECT_EQ(label(*w, CheckLabel::actfreesizeL), "not checked");
    } else {
        EXPECT_TRUE(dialogs.texts().empty()) << dialogs.texts().front();
        EXPECT_TRUE(isFreeSize(label(*w, CheckLabel::actfreesizeL)))
            << label(*w, CheckLabel::actfreesizeL);
    }
    EXPECT_EQ(w->statusText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FreeSize,
    ::testing::Values(
        FreeCase{"entry", "d:", "", nullptr}, FreeCase{"typedLetter", "D", "", nullptr},
        FreeCase{"defaultOnD", "<default>", "D:\\Backup", nullptr},
        FreeCase{"nothingChosen", "", "D:\\Backup",
                 "Select destination drive first and make it ready!"},
        FreeCase{"defaultEmpty", "<default>", "", "Chosen destination drive invalid or not ready!"},
        FreeCase{"defaultNotALetter", "<default>", "\\\\srv\\share",
                 "Chosen destination drive invalid or not ready!"},
        FreeCase{"notALetter", "1", "", "Chosen destination drive invalid or not ready!"},
        FreeCase{"unmappedDrive", "q:", "", "Chosen destination drive invalid or not ready!"},
        FreeCase{"defaultIsCaseSensitive", "<DEFAULT>", "Q:\\x",
                 "Chosen destination drive invalid or not ready!"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Checks, CheckAllGoesOnAfterAFailureAndLabelsKeepTheirText) {
    auto w = makeWindow();
    setItems(*w, {"D:\\Small", "D:\\file.bin"});
    w->setText(Field::destdriveC, "d:");
    check(*w, "CheckAllB");
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{
                  "FATAL ERROR: item D:\\file.bin is not a valid folder! Please correct."});
    EXPECT_EQ(label(*w, CheckLabel::selsizeL), "13.344 bytes");
    EXPECT_EQ(label(*w, CheckLabel::DirCountL), "not checked");
    EXPECT_TRUE(isFreeSize(label(*w, CheckLabel::actfreesizeL)));

    w->deleteItem(1);
    w->appendItem("D:\\Big");
    EXPECT_EQ(label(*w, CheckLabel::selsizeL), "13.344 bytes");
    check(*w, "CheckDirCountB");
    EXPECT_EQ(label(*w, CheckLabel::DirCountL), "4");
    EXPECT_EQ(label(*w, CheckLabel::selsizeL), "13.344 bytes");
}

} // namespace
} // namespace editortest
