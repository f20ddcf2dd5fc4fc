/*
 * Tests a list of recently used paths that lives in three places at once: the items in memory, the
 * entries of a menu and a list file in the program folder. The fixture points the history at a
 * menu and at a temporary drive; a test writes the files it wants, calls loadhistory, acts, and
 * then compares some of the three. Replies to questions are laid ready before the call that asks.
 * Faults in the file system are brought about by a hook, which is taken away again before the
 * results are checked.
 */
#include "app/custom_history.h"
#include "platform/file_system.h"
#include "test_support/scripted_dialogs.h"
#include "test_support/temp_drives.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

class HistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drives.addDrive('P');
        drives.makeTree("P:\\", {"Prog\\"});
        history.Menuitem = &menu;
        // Two entries that do not belong to the history. They come first in the menu, so the tests
        // also show that the history adds its own behind them.
        menu.addAction("&Browse...");
        menu.addSeparator();
        history.programFolder = "P:\\Prog";
        history.histname = "runfiles.his";
        history.maxhistname = "runmax.his";
        history.maxitemlenname = "runmaxlen.his";
    }
    // Gives the bytes as stored, line ends included, so expected values must carry their CRLF.
    std::string file(const std::string& name) const { return drives.readFile("P:\\Prog\\" + name); }
    void write(const std::string& name, const std::string& bytes) const {
        drives.writeFile("P:\\Prog\\" + name, bytes);
    }

    // The captions of the item entries (after ">>>") and of the remove entries.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        bool after = false;
        for (QAction* a : menu.actions()) {
            if (after)
                out.push_back(a->text().toStdString());
            // Set after the check above, so the ">>>" entry itself is left out. With Browse,
            // separator, ">>>", A, B the result is A, B.
            after = after || a == history.historymenu()->menuAction();
        }
        return out;
    }
    std::vector<std::string> removeEntries() const {
        std::vector<std::string> out;
        for (QAction* a : history.historymenu()->actions())
            if (a->text().startsWith("remove "))
                out.push_back(a->text().toStdString());
        return out;
    }
    // The list file's format: a CRLF after every item, the last one too. An empty list gives an
    // empty file.
    static std::string lines(const std::vector<std::string>& items) {
        std::string s;
        for (const auto& i : items)
            s += i + "\r\n";
        return s;
    }

    // The order of these members matters: they are destroyed in reverse, so the history goes
    // first, while the dialogs it was built with and the menu it points to still exist.
    testsupport::TempDrives drives;
    testsupport::ScriptedDialogs dialogs;
    QMenu menu;
    TMYcustomhistory history{dialogs};
};

// Missing limit files are a normal state: the defaults of 10 items and 2000 characters apply, and
// loading must not write them down.
TEST_F(HistoryTest, FirstStartCreatesTheListFileButNoLimitFiles) {
    history.loadhistory();
    EXPECT_TRUE(platform::fileExists("P:\\Prog\\runfiles.his"));
    EXPECT_EQ(file("runfiles.his"), "");
    EXPECT_FALSE(platform::fileExists("P:\\Prog\\runmax.his"));
    EXPECT_FALSE(platform::fileExists("P:\\Prog\\runmaxlen.his"));
    EXPECT_EQ(history.maxhist, 10);
    EXPECT_EQ(history.maxitemlen, 2000);
    // Separators are noted as "-", which lets one comparison cover the texts, their order and the
    // dividing lines.
    std::vector<std::string> fixed;
    for (QAction* a : history.historymenu()->actions())
        fixed.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(fixed, (std::vector<std::string>{"HISTORY MENU:", "-", "Set &max. history items", "-",
                                               "Set ma&x. length per item", "-",
                                               "Remove ALL history", "-"}));
    EXPECT_EQ(history.historymenu()->title(), ">>>");
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(HistoryTest, AddingMovesAnyCaseMatchToTheTopInTheNewCase) {
    write("runfiles.his", lines({"C:\\A.vek", "C:\\b.vek", "C:\\C.vek"}));
    history.loadhistory();
    // The path differs from the second item by case alone. That item is taken out and the new
    // spelling put on top, so the list stays at three.
    history.additem("c:\\B.VEK");
    EXPECT_EQ(history.items, (std::vector<std::string>{"c:\\B.VEK", "C:\\A.vek", "C:\\C.vek"}));
    EXPECT_EQ(file("runfiles.his"), lines(history.items));
    EXPECT_EQ(entries(), (std::vector<std::string>{"c:\\B.VEK", "C:\\A.vek", "C:\\C.vek"}));
}

TEST_F(HistoryTest, TheEleventhDropsTheOldest) {
    history.loadhistory();
    for (int i = 1; i <= 11; ++i)
        history.additem("C:\\P" + std::to_string(i) + ".vek");
    // P1 was added first and so is the one to go: P11 stands on top and P2 at the bottom.
    ASSERT_EQ(history.items.size(), 10u);
    EXPECT_EQ(history.items.front(), "C:\\P11.vek");
    EXPECT_EQ(history.items.back(), "C:\\P2.vek");
    EXPECT_EQ(entries().size(), 10u);
}

// Loading may cut what the menu shows, but must not save the shorter list: the five lines beyond
// the limit of ten stay in the file.
TEST_F(HistoryTest, MoreLinesThanTheLimitShowTheLimitAndKeepTheFile) {
    std::vector<std::string> fifteen;
    for (int i = 1; i <= 15; ++i)
        fifteen.push_back("C:\\P" + std::to_string(i) + ".vek");
    write("runfiles.his", lines(fifteen));
    history.loadhistory();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"count > maxhist??"});
    EXPECT_EQ(entries().size(), 10u);
    EXPECT_EQ(removeEntries().size(), 10u);
    EXPECT_EQ(file("runfiles.his"), lines(fifteen));
}

// The path has 30 characters. The limit of 20 covers the whole caption: "..." and the last 17
// characters for the item, but "remove ", "..." and the last 10 for the remove entry. The end is
// kept because the file name is there.
TEST_F(HistoryTest, CaptionsAreShortenedToTheItemLength) {
    write("runmaxlen.his", "20\r\n");
    history.loadhistory();
    history.additem("C:\\Projects\\Backups\\Weekly.vek");
    EXPECT_EQ(entries(), std::vector<std::string>{"...ackups\\Weekly.vek"});
    EXPECT_EQ(removeEntries(), std::vector<std::string>{"remove ...Weekly.vek"});
}

TEST_F(HistoryTest, AnAmpersandInAPathIsShownAsWritten) {
    history.loadhistory();
    history.additem("C:\\R&D\\x.vek");
    ASSERT_EQ(entries().size(), 1u);
    // In a Qt menu text a single & marks a shortcut letter and disappears; two of them are drawn
    // as one.
    EXPECT_EQ(entries()[0], "C:\\R&&D\\x.vek");
}

TEST_F(HistoryTest, ChoosingAnEntryMovesItUpAndHandsItOver) {
    write("runfiles.his", lines({"C:\\A.vek", "C:\\B.vek"}));
    history.loadhistory();
    std::string handed;
    // No handler is assigned yet, so the click must end in a message and not in a call to an empty
    // function.
    history.itemclick(1);
    EXPECT_TRUE(dialogs.wasShown("onitemclicked not assigned yet"));
    history.Onitemclicked = [&](TMYcustomhistory* sender, const std::string& text) {
        EXPECT_EQ(sender, &history);
        handed = text;
    };
    // Through the menu entry itself.
    QAction* second = nullptr;
    // Looked up by caption and not by position, so it does not matter where the click above left
    // the entry.
    for (QAction* a : menu.actions())
        if (a->text() == "C:\\B.vek")
            second = a;
    ASSERT_NE(second, nullptr);
    // Triggering the action also tests its connection to the history, which the direct call of
    // itemclick passes by.
    second->trigger();
    EXPECT_EQ(handed, "C:\\B.vek");
    EXPECT_EQ(history.items.front(), "C:\\B.vek");
}

TEST_F(HistoryTest, RemovingEntriesAndAll) {
    write("runfiles.his", lines({"C:\\A.vek", "C:\\B.vek"}));
    history.loadhistory();
    history.removeitem(0);
    EXPECT_EQ(file("runfiles.his"), lines({"C:\\B.vek"}));
    dialogs.answerNo();
    history.removeall();
    EXPECT_EQ(history.items.size(), 1u);
    dialogs.answerYes();
    history.removeall();
    EXPECT_TRUE(history.items.empty());
    EXPECT_EQ(file("runfiles.his"), "");
    // On an empty list there is no question, just the notice, so the texts below hold two
    // questions and not three.
    history.removeall();
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Really want to remove all history items??",
                                        "Really want to remove all history items??",
                                        "History is already empty!"}));
}

struct LimitCase {
    const char* name;
    // Chooses between the two dialogs: true for the length per item, false for the number of
    // items.
    bool itemLength;
    // No value means that the dialog was cancelled, which is silent. An empty string is an answer,
    // and an invalid one.
    std::optional<std::string> answer;
    std::string message; // empty: accepted
    // After a cancelled or refused input this is the default, 10 or 2000.
    int limitAfter;
};

class LimitDialogTest : public HistoryTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitDialogTest, AcceptsOnlyNumbersInRange) {
    const auto& c = GetParam();
    history.loadhistory();
    dialogs.answerInput(c.answer);
    c.itemLength ? history.setmaxitemlen() : history.setmaxhist();
    const int limit = c.itemLength ? history.maxitemlen : history.maxhist;
    EXPECT_EQ(limit, c.limitAfter);
    ASSERT_EQ(dialogs.inputsAsked.size(), 1u);
    EXPECT_EQ(dialogs.inputsAsked[0][0], c.itemLength ? "Set maximum length of one history item"
                                                      : "Set maximum history items");
    EXPECT_EQ(dialogs.inputsAsked[0][1],
              c.itemLength ? "Give maximum length of one history item (max. 10000)"
                           : "Give maximum history items (max. 100)");
    const std::string limitFile = c.itemLength ? "runmaxlen.his" : "runmax.his";
    if (c.message.empty()) {
        EXPECT_EQ(dialogs.count(), 0u);
        // Cancelling leaves no file behind, whereas an accepted number is saved at once as digits
        // and a CRLF.
        EXPECT_EQ(platform::fileExists("P:\\Prog\\" + limitFile), c.answer.has_value());
        if (c.answer) {
            EXPECT_EQ(file(limitFile), std::to_string(c.limitAfter) + "\r\n");
        }
    } else {
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
        // A refused number must not reach the file, or the next start would read it as the limit.
        EXPECT_FALSE(platform::fileExists("P:\\Prog\\" + limitFile));
    }
}

// Both ends of the range are allowed: 0 and 100 pass, 101 does not. "-1" is a number and gets the
// range message, while "12x" is refused as a whole instead of being read as 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitDialogTest,
    ::testing::Values(
        LimitCase{"histOk", false, "3", "", 3}, LimitCase{"histZero", false, "0", "", 0},
        LimitCase{"histMax", false, "100", "", 100},
        LimitCase{"histCancel", false, std::nullopt, "", 10},
        LimitCase{"histWord", false, "ten", "Invalid number!!", 10},
        LimitCase{"histEmpty", false, "", "Invalid number!!", 10},
        LimitCase{"histTooMany", false, "101", "Number must be between 0 and 100", 10},
        LimitCase{"histNegative", false, "-1", "Number must be between 0 and 100", 10},
        LimitCase{"lenOk", true, "10000", "", 10000},
        LimitCase{"lenTooLong", true, "10001", "Number must be between 0 and 10000", 2000},
        LimitCase{"lenTrailingText", true, "12x", "Invalid number!!", 2000}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(HistoryTest, LoweringTheLimitKeepsTheNewest) {
    history.loadhistory();
    for (int i = 1; i <= 10; ++i)
        history.additem("C:\\P" + std::to_string(i) + ".vek");
    dialogs.answerInput("3");
    history.setmaxhist();
    // The newest items stand first, so cutting to three keeps P10, P9 and P8. The file is
    // rewritten along with the list, without waiting for the next item.
    EXPECT_EQ(history.items, (std::vector<std::string>{"C:\\P10.vek", "C:\\P9.vek", "C:\\P8.vek"}));
    EXPECT_EQ(file("runfiles.his"), lines(history.items));
}

// Zero is a valid limit, not a sign for "no limit": neither the item from before nor the one added
// afterwards remains.
TEST_F(HistoryTest, ALimitOfZeroKeepsTheListEmpty) {
    history.loadhistory();
    history.additem("C:\\A.vek");
    dialogs.answerInput("0");
    history.setmaxhist();
    history.additem("C:\\B.vek");
    EXPECT_TRUE(history.items.empty());
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(file("runfiles.his"), "");
}

// The two files are judged separately: the 3 is taken over, while the unreadable length falls back
// to 2000 with a warning.
TEST_F(HistoryTest, LimitFilesAreReadAsTheyAre) {
    write("runmax.his", "3\r\n");
    write("runmaxlen.his", "lots\r\n");
    history.loadhistory();
    EXPECT_EQ(history.maxhist, 3);
    EXPECT_EQ(history.maxitemlen, 2000);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Invalid number in runmaxlen.his"});
    EXPECT_EQ(dialogs.shown()[0].kind, platform::MsgKind::Warning);
}

// The dialog refuses negative numbers, but a file can hold one. Turned into an unsigned size, -5
// would become a huge count and keep everything, so the trimming has to treat it as nothing to
// keep.
TEST_F(HistoryTest, ANegativeLimitFromTheFileKeepsNothingAndDoesNotFail) {
    write("runmax.his", "-5\r\n");
    history.loadhistory();
    history.additem("C:\\A.vek");
    EXPECT_TRUE(history.items.empty());
}

TEST_F(HistoryTest, ALimitFileThatCannotBeWrittenIsReportedAndTheLimitHolds) {
    history.loadhistory();
    // The hook is asked about file operations and picks out one by kind and by part of the host
    // path; Success lets the others go ahead. "runmax.his" does not occur in "runmaxlen.his", so
    // the other limit file is untouched.
    platform::setFaultHook([](platform::FsOp op, const std::string& host) {
        return op == platform::FsOp::OpenWrite && host.find("runmax.his") != std::string::npos
                   ? platform::WinError::AccessDenied
                   : platform::WinError::Success;
    });
    dialogs.answerInput("4");
    history.setmaxhist();
    platform::setFaultHook({});
    // The new limit counts in memory even though it could not be saved.
    EXPECT_EQ(history.maxhist, 4);
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"Unable to save max history file P:\\Prog\\runmax.his!!"});
}

TEST_F(HistoryTest, AListFileThatCannotBeReadIsReportedAndKept) {
    write("runfiles.his", lines({"C:\\A.vek"}));
    platform::setFaultHook([](platform::FsOp op, const std::string& host) {
        return op == platform::FsOp::OpenRead && host.find("runfiles.his") != std::string::npos
                   ? platform::WinError::AccessDenied
                   : platform::WinError::Success;
    });
    history.loadhistory();
    platform::setFaultHook({});
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Cannot open file P:\\Prog\\runfiles.his"});
    // The list in memory is empty after the failed read, and saving it here would wipe out the
    // user's entries.
    EXPECT_EQ(file("runfiles.his"), lines({"C:\\A.vek"}));
    EXPECT_TRUE(history.items.empty());
}

TEST_F(HistoryTest, AListFileWriteThatFailsLeavesTheOldFile) {
    write("runfiles.his", lines({"C:\\A.vek"}));
    history.loadhistory();
    platform::setFaultHook([](platform::FsOp op, const std::string& host) {
        // The fault strikes at writing, not at opening. A save that emptied the list file first
        // would have lost the old content by then, so the old file has to stay until the new one
        // is complete.
        return op == platform::FsOp::Write && host.find("runfiles.his") != std::string::npos
                   ? platform::WinError::DiskFull
                   : platform::WinError::Success;
    });
    history.additem("C:\\B.vek");
    platform::setFaultHook({});
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"Cannot create file P:\\Prog\\runfiles.his"});
    EXPECT_EQ(file("runfiles.his"), lines({"C:\\A.vek"}));
}

} // namespace
