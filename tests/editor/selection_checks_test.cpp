// The three checks and Check All: their results, their failures, and labels that keep their
// text until their own check succeeds again.
#include "editor_fixture.h"
#include "platform/file_system.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>

#include <algorithm>

namespace editortest {
namespace {

using editor::CheckLabel;
using editor::Field;

class Checks : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        drives.makeTree("D:\\",
                        {"Big\\", "Big\\one\\", "Big\\two\\deep\\", "Big\\three\\", "Small\\"});
        drives.writeFile("D:\\Small\\f", std::string(12345, 's'));
        drives.writeFile("D:\\Big\\one\\million", std::string(1234567 - 12345, 'x'));
        drives.writeFile("D:\\Big\\two\\deep\\rest", std::string(12345, 'y'));
        drives.writeFile("D:\\file.bin", std::string(999, 'z'));
    }
    std::string label(TprojecteditF& w, CheckLabel which) { return w.checkText(which); }
    static bool isFreeSize(const std::string& text) {
        return QRegularExpression("^[0-9]{1,3}(\\.[0-9]{3})* bytes$")
            .match(QString::fromStdString(text))
            .hasMatch();
    }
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
    child<QPushButton>(*w, "checkselsizeB")->click();
    child<QPushButton>(*w, "CheckDirCountB")->click();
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
                 nullptr}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Checks, AnUnreadableItemStopsTheSizeCheckAndKeepsItsLabel) {
    auto w = makeWindow();
    setItems(*w, {"D:\\Small"});
    w->checks().checkselsizeBClick();
    ASSERT_EQ(label(*w, CheckLabel::selsizeL), "12.345 bytes");
    w->appendItem("D:\\Big");
    w->appendItem("D:\\file.bin");
    const std::string big = drives.host("D:\\Big");
    platform::setFaultHook([big](platform::FsOp op, const std::string& host) {
        return op == platform::FsOp::List && host == big ? platform::WinError::AccessDenied
                                                         : platform::WinError::Success;
    });
    w->checks().checkselsizeBClick();
    const std::string root = drives.hostRoot('D');
    platform::setFaultHook([root](platform::FsOp op, const std::string& host) {
        return op == platform::FsOp::List && host == root ? platform::WinError::AccessDenied
                                                          : platform::WinError::Success;
    });
    w->deleteItem(1);
    w->checks().checkselsizeBClick();
    platform::setFaultHook({});
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Unable to detect size of item D:\\Big. Use explorer!",
                                        "FATAL ERROR: Unable to detect size of item "
                                        "D:\\file.bin. Use explorer!"}));
    EXPECT_EQ(label(*w, CheckLabel::selsizeL), "12.345 bytes");
    EXPECT_EQ(w->statusText(), "");
}

// A folder that opens but whose entries cannot be read (as some kernel folders on this host)
// is not counted as empty: the size check names it and stops.
TEST_F(Checks, AFolderThatOpensButCannotBeListedStopsTheSizeCheck) {
    auto w = makeWindow();
    setItems(*w, {"D:\\Small", "D:\\Big"});
    const std::string big = drives.host("D:\\Big");
    platform::setFaultHook([big](platform::FsOp op, const std::string& host) {
        return op == platform::FsOp::ListRead && host == big ? platform::WinError::AccessDenied
                                                             : platform::WinError::Success;
    });
    w->checks().checkselsizeBClick();
    platform::setFaultHook({});
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"Unable to detect size of item D:\\Big. Use explorer!"});
    EXPECT_EQ(label(*w, CheckLabel::selsizeL), "not checked");
}

// While a check runs the window does not breathe: its status text is painted before the walk,
// and the results reach screen readers as well as the screen.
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
    child<QPushButton>(*w, "CheckAllB")->click();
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

// The walks tell how many folders they have gone through, as painted in the status bar, the
// listed folders' counts running on from one to the next; at their own pace, so a short walk
// paced by the hour shows only its please-wait text.
TEST_F(Checks, WalksPaintHowManyFoldersTheyWentThrough) {
    struct PaintedTexts : QObject {
        QStatusBar* bar = nullptr;
        std::vector<std::string> texts;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && !bar->currentMessage().isEmpty() &&
                (texts.empty() || texts.back() != bar->currentMessage().toStdString()))
                texts.push_back(bar->currentMessage().toStdString());
            return false;
        }
    };
    for (const bool paced : {false, true}) {
        SCOPED_TRACE(paced);
        auto w = makeWindow();
        w->show();
        QApplication::processEvents();
        setItems(*w, {"D:\\Big", "D:\\Big\\two"});
        w->checks().setStatusInterval(paced ? std::chrono::milliseconds(std::chrono::hours(1))
                                            : std::chrono::milliseconds(0));
        PaintedTexts painted;
        painted.bar = child<QStatusBar>(*w, "StatusBar1");
        painted.bar->installEventFilter(&painted);
        child<QPushButton>(*w, "CheckDirCountB")->click();
        child<QPushButton>(*w, "checkselsizeB")->click();
        painted.bar->removeEventFilter(&painted);
        const std::vector<std::string> expected =
            paced ? std::vector<std::string>{"Counting folders... please wait!",
                                             "Checking selected size... please wait!"}
                  : std::vector<std::string>{"Counting folders... please wait!",
                                             "Counting folders... 0",
                                             "Counting folders... 1",
                                             "Counting folders... 2",
                                             "Counting folders... 3",
                                             "Counting folders... 4",
                                             "Counting folders... 5",
                                             "Checking selected size... please wait!",
                                             "Checking selected size... 1 folders",
                                             "Checking selected size... 2 folders",
                                             "Checking selected size... 3 folders",
                                             "Checking selected size... 4 folders",
                                             "Checking selected size... 5 folders",
                                             "Checking selected size... 6 folders",
                                             "Checking selected size... 7 folders"};
        EXPECT_EQ(painted.texts, expected);
        EXPECT_EQ(label(*w, CheckLabel::DirCountL), "5");
        EXPECT_EQ(w->statusText(), "");
    }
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
    child<QPushButton>(*w, "CheckactfreesizeB")->click();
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
    child<QPushButton>(*w, "CheckAllB")->click();
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{
                  "FATAL ERROR: item D:\\file.bin is not a valid folder! Please correct."});
    EXPECT_EQ(label(*w, CheckLabel::selsizeL), "13.344 bytes");
    EXPECT_EQ(label(*w, CheckLabel::DirCountL), "not checked");
    EXPECT_TRUE(isFreeSize(label(*w, CheckLabel::actfreesizeL)));

    w->deleteItem(1);
    w->appendItem("D:\\Big");
    EXPECT_EQ(label(*w, CheckLabel::selsizeL), "13.344 bytes");
    w->checks().CheckDirCountBClick();
    EXPECT_EQ(label(*w, CheckLabel::DirCountL), "4");
    EXPECT_EQ(label(*w, CheckLabel::selsizeL), "13.344 bytes");
}

} // namespace
} // namespace editortest
