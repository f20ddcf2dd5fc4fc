// Opening a project in the editor, adding and deleting items.
#include "editor/open_project_editor.h"
#include "editor_fixture.h"
#include "run/run_state.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace editortest {
namespace {

using editor::Field;
using platform::MsgKind;

// What an opened editor showed before it was cancelled.
struct Opened {
    // Set solely by the beforeShow hook, so it stays false when a project is refused before the
    // window is about to be shown.
    bool shown = false;
    std::string caption, name, destdrive, destkind;
    std::vector<std::string> items;
    // Sampled while the editor is up, because closing clears the running flag again.
    bool editoropen = false;
};

class Opening : public EditorTest {
  protected:
    Opened open(const std::string& path) {
        Opened seen;
        // The hook refers to the local seen, so it serves just the openprojedit call below, which
        // has to end before seen is returned.
        deps.beforeShow = [&](TprojecteditF& w) {
            seen.shown = true;
            seen.caption = w.caption();
            seen.name = w.text(Field::projnameE);
            seen.destdrive = w.text(Field::destdriveC);
            seen.destkind = w.text(Field::destkindC);
            seen.items = items(w);
            seen.editoropen = runwide.editoropen;
            // A direct call here would cancel an editor that is not shown yet. The zero timer
            // leaves the cancel to the event loop, and with &w as its context it is dropped if the
            // window dies first.
            QTimer::singleShot(0, &w, [&w] { w.logic().canceleditBClick(); });
        };
        editor::openprojedit(deps, path);
        return seen;
    }
};

// Items are read as item1, item2 and so on until a number is absent: item3 is missing, so C:\D
// under item4 is not listed. Caption and name drop just the last extension, so my.set.vek gives
// my.set.
TEST_F(Opening, ExistingProjectStopsAtTheFirstMissingItemNumber) {
    drives.writeFile("D:\\Other\\my.set.vek",
                     "vekproject=ok\r\ndestdrive=e:\r\ndestkind=CDR\r\nitem1=C:\\A\r\n"
                     "item2=C:\\B\r\nitem4=C:\\D\r\n");
    const Opened seen = open("D:\\Other\\my.set.vek");
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.caption, "Project editor: my.set");
    EXPECT_EQ(seen.name, "my.set");
    EXPECT_EQ(seen.destdrive, "e:");
    EXPECT_EQ(seen.destkind, "CDR");
    EXPECT_EQ(seen.items, (std::vector<std::string>{"C:\\A", "C:\\B"}));
    EXPECT_TRUE(seen.editoropen);
    // Closing has to clear the flag and bring the main window back once.
    EXPECT_FALSE(runwide.editoropen);
    EXPECT_EQ(mainShown, 1);
    EXPECT_TRUE(dialogs.texts().empty());
}

// An empty path asks for a new project, which the caption says in place of a name.
TEST_F(Opening, NewProjectStartsEmpty) {
    const Opened seen = open("");
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.caption, "Project editor: <New Project>");
    EXPECT_EQ(seen.name, "");
    EXPECT_TRUE(seen.items.empty());
}

struct RefusalCase {
    const char* name;
    const char* content; // nullptr: no file
    const char* message;
};

class OpeningRefused : public Opening, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OpeningRefused, NoEditorOpens) {
    // With null content D:\p.vek is not created, which makes the open itself fail.
    if (GetParam().content)
        drives.writeFile("D:\\p.vek", GetParam().content);
    const Opened seen = open("D:\\p.vek");
    EXPECT_FALSE(seen.shown);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{GetParam().message});
    EXPECT_FALSE(runwide.editoropen);
}

// vekproject=OK is refused although it differs from the accepted ok by case alone. An item line
// does not make up for a missing marker line, and a file that cannot be opened gets its own
// message with the path.
INSTANTIATE_TEST_SUITE_P(
    Table, OpeningRefused,
    ::testing::Values(RefusalCase{"notAProject", "vekproject=OK\r\nitem1=C:\\A\r\n",
                                  "Invalid vek-project!"},
                      RefusalCase{"noProjectLine", "item1=C:\\A\r\n", "Invalid vek-project!"},
                      RefusalCase{"missing", nullptr, "Cannot open file D:\\p.vek"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---- Add ------------------------------------------------------------------------------------

struct AddCase {
    const char* name;
    std::vector<std::string> listed;
    std::string added;
    // One answer per question, in the order the questions come; the notices for an empty or a
    // duplicate item take none.
    std::vector<bool> answers;
    std::vector<std::string> shown; // every box, questions included, in order
    std::vector<std::string> after;
};

class AddItem : public EditorTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddItem, FollowsTheDuplicateAndNestingRules) {
    const AddCase& c = GetParam();
    auto w = makeWindow();
    setItems(*w, c.listed);
    w->setText(Field::AddfnE, c.added);
    // The answers are queued before the click because the boxes are asked and answered inside
    // click().
    for (bool yes : c.answers)
        yes ? dialogs.answerYes() : dialogs.answerNo();
    child<QPushButton>(*w, "AddfnB")->click();
    EXPECT_EQ(dialogs.texts(), c.shown);
    EXPECT_EQ(items(*w), c.after);
}

// The question when the new item n lies below a listed entry; a no ends the adding.
std::string inner(const std::string& n, const std::string& entry) {
    return n + " is a part of already listed " + entry +
           ". So the item is infact already added. Nesting makes no sense. Add anyway??";
}
// The question for the opposite nesting: a yes removes the listed entry, a no keeps it, and n is
// added either way.
std::string outer(const std::string& entry, const std::string& n) {
    return "Already listed " + entry + " is a part of " + n + ". Nesting makes no sense! Remove " +
           entry + " from list??";
}

// Duplicates are matched without regard to case, nesting with it. Nesting is judged on the text,
// not on folder levels: C:\Data counts as holding C:\Database. Entries are taken from the last to
// the first, so C:\Work against C:\W and C:\Wo asks about C:\Wo, gets yes, asks about C:\W, gets
// no, and is not added. With C:\Work\A and C:\Work\B listed, yes then no removes B, keeps A and
// still appends C:\Work. C: is found in C:\z and C:\x, while D:\y raises no question.
INSTANTIATE_TEST_SUITE_P(
    Table, AddItem,
    ::testing::Values(AddCase{"empty",
                              {"C:\\A"},
                              "",
                              {},
                              {"Select an item to add first by double-clicking a folder!"},
                              {"C:\\A"}},
                      AddCase{"duplicateInOtherCase",
                              {"C:\\Data"},
                              "c:\\data",
                              {},
                              {"Forbidden to add it twice in list! It makes no sense."},
                              {"C:\\Data"}},
                      AddCase{"nestingIsCaseSensitive",
                              {"C:\\data"},
                              "C:\\Data\\Sub",
                              {},
                              {},
                              {"C:\\data", "C:\\Data\\Sub"}},
                      AddCase{"substringAnsweredNo",
                              {"C:\\Data"},
                              "C:\\Database",
                              {false},
                              {inner("C:\\Database", "C:\\Data")},
                              {"C:\\Data"}},
                      AddCase{"substringAnsweredYes",
                              {"C:\\Data"},
                              "C:\\Database",
                              {true},
                              {inner("C:\\Database", "C:\\Data")},
                              {"C:\\Data", "C:\\Database"}},
                      AddCase{"innerAskedFromTheLastEntry",
                              {"C:\\W", "C:\\Wo"},
                              "C:\\Work",
                              {true, false},
                              {inner("C:\\Work", "C:\\Wo"), inner("C:\\Work", "C:\\W")},
                              {"C:\\W", "C:\\Wo"}},
                      AddCase{"outerRemovesEachYes",
                              {"C:\\Work\\A", "C:\\Work\\B"},
                              "C:\\Work",
                              {true, true},
                              {outer("C:\\Work\\B", "C:\\Work"), outer("C:\\Work\\A", "C:\\Work")},
                              {"C:\\Work"}},
                      AddCase{"outerKeepsEachNo",
                              {"C:\\Work\\A", "C:\\Work\\B"},
                              "C:\\Work",
                              {true, false},
                              {outer("C:\\Work\\B", "C:\\Work"), outer("C:\\Work\\A", "C:\\Work")},
                              {"C:\\Work\\A", "C:\\Work"}},
                      AddCase{"driveRootAsksAboutEveryItemOnIt",
                              {"C:\\x", "D:\\y", "C:\\z"},
                              "C:",
                              {false, false},
                              {outer("C:\\z", "C:"), outer("C:\\x", "C:")},
                              {"C:\\x", "D:\\y", "C:\\z", "C:"}},
                      AddCase{"innerThenOuter",
                              {"C:\\Data\\Sub", "C:\\Dat"},
                              "C:\\Data",
                              {true, true},
                              {inner("C:\\Data", "C:\\Dat"), outer("C:\\Data\\Sub", "C:\\Data")},
                              {"C:\\Dat", "C:\\Data"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A click with nothing selected must change nothing and show no box; with row 1 selected C:\B goes
// and its neighbours keep their order.
TEST_F(EditorTest, DeleteRemovesTheSelectedItemOnly) {
    auto w = makeWindow();
    setItems(*w, {"C:\\A", "C:\\B", "C:\\C"});
    auto* list = child<QListWidget>(*w, "fdlistLB");
    auto* remove = child<QPushButton>(*w, "Delete");
    remove->click();
    EXPECT_EQ(items(*w).size(), 3u);
    list->setCurrentRow(1);
    remove->click();
    EXPECT_EQ(items(*w), (std::vector<std::string>{"C:\\A", "C:\\C"}));
    EXPECT_TRUE(dialogs.texts().empty());
}

} // namespace
} // namespace editortest
