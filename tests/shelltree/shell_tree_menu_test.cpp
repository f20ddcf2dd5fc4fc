// The context menu: the tree's handling of a request (mouse, menu key, the two modes, the
// OnPopupMenu veto) and the shell menu of ItemProp over a scripted menu object.
#include "shell_tree_fixture.h"
#include "shelltree/item_prop.h"
#include "ui/application_hint.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include <cstring>

using namespace shell;
using Strings = std::vector<std::string>;

namespace {

// A command's offset counts from the first identifier the menu is given, so offset 18 with a first
// identifier of 1 becomes identifier 19.
struct Command {
    std::uint32_t offset;
    std::string text, verb, help;
};

// A menu object that fills its commands and writes down what it is asked.
struct Script {
    // With a first identifier of 1 these become 1, 2 and 19; the last is the one ShowItemMenu
    // reports instead of invoking.
    std::vector<Command> commands{{0, "&Open", "open", "Opens the folder."},
                                  {1, "Vekador", "Vekador", "Remembers the folder."},
                                  {18, "Rena&me", "rename", "Renames the folder."}};
    HRESULT queryResult = S_OK;
    HRESULT invokeResult = S_OK;
    std::vector<std::uint32_t> queryArgs; // position, first, last, flags
    std::vector<CMINVOKECOMMANDINFO> invoked;
    std::vector<std::uint32_t> forwarded; // messages handed back

    HRESULT query(PopupMenu& menu, std::uint32_t index, std::uint32_t first, std::uint32_t last,
                  std::uint32_t flags) {
        // Written down before the failure check, so a test can see the arguments of a failing
        // query too.
        queryArgs = {index, first, last, flags};
        if (Failed(queryResult))
            return queryResult;
        // The position moves on only for entries really inserted; a command whose identifier lies
        // past last is left out without leaving a gap.
        std::uint32_t at = index;
        for (const Command& c : commands) {
            MenuEntry entry;
            entry.id = first + c.offset;
            entry.text = c.text;
            if (entry.id <= last)
                menu.insert(at++, entry);
        }
        // The shell expects the highest offset plus one here, 18 + 1 = 19, so this number has to
        // follow the command list.
        return menuResult(19);
    }
    HRESULT string(std::uintptr_t offset, std::uint32_t type, char* name, std::uint32_t max) {
        for (const Command& c : commands)
            if (c.offset == offset) {
                // Any request other than the ANSI verb is answered with the help text.
                const std::string& text = type == GCS_VERBA ? c.verb : c.help;
                std::strncpy(name, text.c_str(), max - 1);
                return S_OK;
            }
        return E_INVALIDARG;
    }
};

// Base decides which menu interface the object offers, so the same script can be played through
// the plain, the second or the third one.
template <class Base> class ScriptedMenu : public Base {
  public:
    explicit ScriptedMenu(Script& script) : s(script) {}
    HRESULT QueryContextMenu(PopupMenu& menu, std::uint32_t index, std::uint32_t first,
                             std::uint32_t last, std::uint32_t flags) override {
        return s.query(menu, index, first, last, flags);
    }
    HRESULT InvokeCommand(const CMINVOKECOMMANDINFO& info) override {
        s.invoked.push_back(info);
        return s.invokeResult;
    }
    HRESULT GetCommandString(std::uintptr_t id, std::uint32_t type, std::uint32_t*, char* name,
                             std::uint32_t max) override {
        return s.string(id, type, name, max);
    }

  protected:
    // Held by reference: the script has to outlive the object, and a result changed in it later
    // still takes effect.
    Script& s;
};

class Menu2 : public ScriptedMenu<ContextMenu2> {
  public:
    using ScriptedMenu::ScriptedMenu;
    HRESULT HandleMenuMsg(std::uint32_t msg, std::uintptr_t, std::intptr_t) override {
        s.forwarded.push_back(msg);
        return S_OK;
    }
};

// The two entry points leave different marks. A message through HandleMenuMsg is recorded with an
// extra high bit, so finding the bare number in forwarded also proves that HandleMenuMsg2 was
// used.
class Menu3 : public ScriptedMenu<ContextMenu3> {
  public:
    using ScriptedMenu::ScriptedMenu;
    HRESULT HandleMenuMsg(std::uint32_t msg, std::uintptr_t, std::intptr_t) override {
        s.forwarded.push_back(msg | 0x10000); // the menu-2 entry is not the one to use
        return S_OK;
    }
    HRESULT HandleMenuMsg2(std::uint32_t msg, std::uintptr_t, std::intptr_t,
                           std::intptr_t* result) override {
        s.forwarded.push_back(msg);
        if (result)
            *result = 0;
        return S_OK;
    }
};

} // namespace

// Puts a scripted user in place of the real menu tracking, so no test waits for input. A test sets
// hover and choose before the menu opens, and afterwards reads tracked, trackedAt, hints and the
// script's records.
class ShellTreeMenuTest : public ShellTreeTest {
  protected:
    Script script;
    // What the scripted user does with a tracked menu: hovers these texts, then chooses one.
    std::vector<QString> hover;
    // Compared with the whole action text, ampersand included. Left empty it matches none of the
    // script's entries, which is how a test dismisses the menu.
    QString choose;
    bool tracked = false;
    QPoint trackedAt;
    std::vector<QString> hints; // the application hint as it changed
    QMetaObject::Connection hintWatch;

    void SetUp() override {
        // The base adds drive E:, which the folders made next are put on.
        ShellTreeTest::SetUp();
        ns->makeTree("E:\\", {"a\\", "b\\"});
        ns->contextMenu = std::make_shared<Menu3>(script);
        itemprop::setMenuTracker([this](QMenu& menu, const QPoint& point) -> QAction* {
            tracked = true;
            trackedAt = point;
            // popup returns at once, where exec would wait for a real user.
            menu.popup(point);
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                // Making an action active stands in for the mouse passing over it. The hints
                // therefore come in the menu's order, not in that of hover.
                if (std::find(hover.begin(), hover.end(), action->text()) != hover.end())
                    menu.setActiveAction(action);
                if (action->text() == choose)
                    chosen = action;
            }
            menu.hide();
            return chosen;
        });
        hintWatch = QObject::connect(&ApplicationHint::instance(), &ApplicationHint::hintChanged,
                                     [this](const QString& h) { hints.push_back(h); });
    }
    void TearDown() override {
        // The connection has no receiver object and its lambda holds this fixture, so it would go
        // on writing to hints after the test is gone.
        QObject::disconnect(hintWatch);
        // The tracker captures the fixture as well and must not stay set after it.
        itemprop::setMenuTracker({});
        ShellTreeTest::TearDown();
    }

    TShellTree& shown(TPopupMenuMode mode = TPopupMenuMode::pmm_System) {
        rootedAt("E:\\", [mode](TShellTree& t) { t.setPopupMenuMode(mode); });
        tree->resize(300, 300);
        tree->show();
        // The show has to be processed before the item rectangles used for clicking can be relied
        // on.
        QApplication::processEvents();
        return *tree;
    }
    void rightClick(TShellNode* n) {
        // Without a node the point lies near the bottom of the 300 by 300 tree, below the few rows
        // of this fixture; a test with many more rows would hit one of them.
        const QPoint at = n ? tree->visualItemRect(n).center() : QPoint(150, 280);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &event);
    }
    void menuKey() {
        // A keyboard request goes to the tree itself, not its viewport, and its zero position says
        // nothing about the node: the tree has to work out the place from the selection.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
        QApplication::sendEvent(tree.get(), &event);
    }
};

TEST_F(ShellTreeMenuTest, RightClickShowsTheItemsMenuAndLeavesTheSelection) {
    shown();
    TShellNode* selected = tree->Selected();
    hover = {"&Open", "Vekador"};
    rightClick(node("b"));
    ASSERT_TRUE(tracked);
    ASSERT_EQ(ns->menuRequests.size(), 1u);
    EXPECT_EQ(ns->menuRequests[0], (Strings{"E:\\b"}));
    // Position 0, identifiers from 1 to 0x7FFF, then the flags. As identifiers start at 1, a
    // command's offset is its identifier less one.
    EXPECT_EQ(script.queryArgs, (std::vector<std::uint32_t>{0, 1, 0x7FFF, 0x14}));
    EXPECT_EQ(tree->Selected(), selected);
    // Dismissed without a choice: nothing is invoked.
    EXPECT_TRUE(script.invoked.empty());
    // Each entry's verb and help while it is hovered, nothing once the menu closed.
    EXPECT_EQ(hints, (std::vector<QString>{"open|Opens the folder.",
                                           "Vekador|Remembers the folder.", ""}));
    EXPECT_EQ(ApplicationHint::longHint("Vekador|Remembers the folder."), "Remembers the folder.");
    // An object with the third interface sets both flags; one with only the second sets just the
    // first, as a later test shows.
    EXPECT_TRUE(itemprop::menu2Flag());
    EXPECT_TRUE(itemprop::menu3Flag());
    // The menu-3 object heard of the menu's opening.
    EXPECT_EQ(script.forwarded, (std::vector<std::uint32_t>{itemprop::WM_INITMENUPOPUP}));
}

TEST_F(ShellTreeMenuTest, TheMenuKeyOpensAQuarterIntoTheSelectedCaption) {
    shown();
    TShellNode* a = node("a");
    tree->setSelected(a);
    menuKey();
    ASSERT_TRUE(tracked);
    const QRect caption = tree->captionRect(a);
    const QPoint client = tree->viewport()->mapFromGlobal(trackedAt);
    // The division drops the remainder: a caption 50 wide and 17 high gives a point 12 right of
    // and 4 below its corner.
    EXPECT_EQ(client,
              QPoint(caption.left() + caption.width() / 4, caption.top() + caption.height() / 4));
    EXPECT_GT(client.x(), tree->visualItemRect(a).left());
    // The computed point must still hit the node whose menu it opens.
    EXPECT_EQ(tree->itemAt(client), a);
    EXPECT_EQ(ns->menuRequests.at(0), (Strings{"E:\\a"}));
}

TEST_F(ShellTreeMenuTest, NoNodeOrAVetoShowsNothing) {
    shown();
    tree->setSelected(nullptr);
    menuKey();
    rightClick(nullptr); // empty space below the nodes
    EXPECT_FALSE(tracked);

    std::vector<TShellNode*> asked;
    tree->OnPopupMenu = [&](TShellNode* n, bool& allow) {
        asked.push_back(n);
        allow = false;
    };
    rightClick(node("a"));
    EXPECT_EQ(asked, (std::vector<TShellNode*>{node("a")}));
    EXPECT_FALSE(tracked);
    QMenu own;
    // The veto has to hold in the other mode too, even with a menu assigned.
    tree->setPopupMenuMode(TPopupMenuMode::pmm_PopupMenu);
    tree->setPopupMenu(&own);
    rightClick(node("a"));
    EXPECT_FALSE(own.isVisible());
    // The namespace was not even asked for a menu object, so the veto comes before one is made.
    EXPECT_TRUE(ns->menuRequests.empty());
}

TEST_F(ShellTreeMenuTest, PopupMenuModeShowsTheControlsOwnMenuOrNothing) {
    shown(TPopupMenuMode::pmm_PopupMenu);
    rightClick(node("a")); // the project editor's case: no menu assigned
    EXPECT_FALSE(tracked);
    EXPECT_TRUE(ns->menuRequests.empty());

    QMenu own;
    own.addAction(QStringLiteral("Mine"));
    tree->setPopupMenu(&own);
    const QPoint at = tree->visualItemRect(node("b")).center();
    rightClick(node("b"));
    EXPECT_TRUE(own.isVisible());
    // The menu carries the tree it was opened for in a dynamic property, read back here as a
    // QObject pointer.
    EXPECT_EQ(own.property("PopupComponent").value<QObject*>(), tree.get());
    EXPECT_EQ(own.pos(), tree->viewport()->mapToGlobal(at));
    own.hide();
    // The control's own menu does not pass through the tracker, so this stays false although a
    // menu was shown.
    EXPECT_FALSE(tracked);
}

// One choice and its expected outcome. A dismissed menu still counts as success; only a failing
// invocation clears it here, and command19 is set when identifier 19 was chosen.
struct ChoiceCase {
    const char* choose;
    HRESULT invokeResult;
    bool success;
    bool command19;
    int invokedOffset; // -1: nothing invoked
};

class ShellTreeMenuChoice : public ShellTreeMenuTest,
                            public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ShellTreeMenuChoice, ChosenCommandIsInvokedOrReported) {
    const ChoiceCase& c = GetParam();
    shown();
    choose = c.choose;
    auto* folder = node("a")->Info.ParentFolder.get();
    // The list is relative to ParentFolder, so both have to come from the same node.
    const CPidl items[1] = {node("a")->Info.RelativeID};
    script.invokeResult = c.invokeResult;
    const auto owner = reinterpret_cast<OwnerWindow>(tree.get());
    // Called directly, without a request to the tree, because the test needs the returned result.
    const itemprop::ItemMenuResult result =
        itemprop::ShowItemMenu(*folder, items, 1, owner, QPoint(10, 10));
    EXPECT_EQ(result.success, c.success);
    EXPECT_EQ(result.command19, c.command19);
    if (c.invokedOffset < 0) {
        EXPECT_TRUE(script.invoked.empty());
        return;
    }
    ASSERT_EQ(script.invoked.size(), 1u);
    const CMINVOKECOMMANDINFO& info = script.invoked[0];
    // A fixed 36 is expected, whatever sizeof gives on the platform running the test.
    EXPECT_EQ(info.cbSize, 36u);
    EXPECT_EQ(info.fMask, 0u);
    EXPECT_EQ(info.hwnd, owner);
    // The verb field holds the offset, not the identifier: "Vekador" has identifier 2 and is sent
    // as 1.
    EXPECT_EQ(info.lpVerb, static_cast<std::uintptr_t>(c.invokedOffset));
    EXPECT_EQ(info.nShow, 1);
    EXPECT_EQ(info.lpParameters, nullptr);
}

// "&Open" appears with a good and a failing result. The script records the call before it answers,
// so the failing case still expects offset 0 while success turns false.
INSTANTIATE_TEST_SUITE_P(Choices, ShellTreeMenuChoice,
                         ::testing::Values(ChoiceCase{"Vekador", S_OK, true, false, 1},
                                           ChoiceCase{"&Open", S_OK, true, false, 0},
                                           ChoiceCase{"&Open", E_FAIL, false, false, 0},
                                           ChoiceCase{"Rena&me", S_OK, true, true,
                                                      -1}, // identifier 19: reported
                                           ChoiceCase{"", S_OK, true, false, -1})); // dismissed

TEST_F(ShellTreeMenuTest, AMenuThatCannotBeMadeOrFilledShowsNothing) {
    shown();
    auto* folder = node("a")->Info.ParentFolder.get();
    const CPidl items[1] = {node("a")->Info.RelativeID};
    ns->contextMenu = nullptr;
    EXPECT_FALSE(itemprop::ShowItemMenu(*folder, items, 1, 0, QPoint()).success);
    ns->contextMenu = std::make_shared<Menu3>(script);
    // The query returns this before inserting anything, so there would be no entries to show.
    script.queryResult = E_FAIL;
    EXPECT_FALSE(itemprop::ShowItemMenu(*folder, items, 1, 0, QPoint()).success);
    EXPECT_FALSE(tracked);
}

TEST_F(ShellTreeMenuTest, MenuMessagesGoToTheNewestInterfaceTheObjectHas) {
    shown();
    auto* folder = node("a")->Info.ParentFolder.get();
    const CPidl items[1] = {node("a")->Info.RelativeID};
    ns->contextMenu = std::make_shared<Menu2>(script);
    // choose is empty, so the menu is dismissed, which counts as success; only the forwarded
    // messages matter here.
    EXPECT_TRUE(itemprop::ShowItemMenu(*folder, items, 1, 0, QPoint()).success);
    EXPECT_TRUE(itemprop::menu2Flag());
    EXPECT_FALSE(itemprop::menu3Flag());
    EXPECT_EQ(script.forwarded, (std::vector<std::uint32_t>{itemprop::WM_INITMENUPOPUP}));

    // The window's answers, whatever the object says; drawing messages go on as well.
    Menu2 object(script);
    itemprop::CallbackWindow window(&object);
    EXPECT_EQ(window.userData(), &object);
    EXPECT_EQ(window.windowProc(itemprop::WM_INITMENUPOPUP, 0, 0), 0);
    EXPECT_EQ(window.windowProc(itemprop::WM_DRAWITEM, 0, 0), 1);
    EXPECT_EQ(window.windowProc(itemprop::WM_MEASUREITEM, 0, 0), 1);
    // One message from the ShowItemMenu call above and three from windowProc make four: the window
    // passes each of them on, whatever it answers itself.
    EXPECT_EQ(script.forwarded.size(), 4u);

    // A plain object hears nothing.
    ns->contextMenu = std::make_shared<ScriptedMenu<ContextMenu>>(script);
    // Emptied so that the four earlier messages are not taken for new ones.
    script.forwarded.clear();
    EXPECT_TRUE(itemprop::ShowItemMenu(*folder, items, 1, 0, QPoint()).success);
    EXPECT_FALSE(itemprop::menu2Flag());
    EXPECT_TRUE(script.forwarded.empty());
}

TEST_F(ShellTreeMenuTest, AWindowWithoutItsObjectFailsTheAssertion) {
    shown();
    auto* folder = node("a")->Info.ParentFolder.get();
    const CPidl items[1] = {node("a")->Info.RelativeID};
    struct Case {
        std::shared_ptr<ContextMenu> object;
        int line;
    };
    for (const Case& c :
         {Case{std::make_shared<Menu3>(script), 340}, Case{std::make_shared<Menu2>(script), 352}}) {
        ns->contextMenu = c.object;
        // Run for what it leaves behind. The window below gets a null object in both cases, so the
        // different line it reports can only come from the interface the last shown menu had.
        ASSERT_TRUE(itemprop::ShowItemMenu(*folder, items, 1, 0, QPoint()).success);
        itemprop::CallbackWindow window(nullptr);
        try {
            window.windowProc(itemprop::WM_DRAWITEM, 0, 0);
            ADD_FAILURE() << "no assertion";
        } catch (const itemprop::AssertionFailed& e) {
            EXPECT_STREQ(e.what(), "NIL Context Menu!");
            EXPECT_EQ(e.line(), c.line);
        }
    }
}
