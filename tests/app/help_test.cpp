// Help, View log and Go to website: where the help page is found, and a box where the desktop
// cannot open what was asked for.
#include "app/help_page.h"
#include "app/log_commands.h"
#include "app/log_viewer.h"
#include "app_fixture.h"
#include "platform/desktop.h"
#include "stored/settings.h"
#include "toolkit/myfiletools.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace apptest {
namespace {

// Reads a file of the source tree whole, with VEK_SOURCE_DIR as its root. Binary mode hands the
// bytes over unchanged. A file that cannot be opened gives an empty string and no error, so
// callers have to test for empty.
std::string sourceFile(const std::string& relative) {
    std::ifstream in(std::string(VEK_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the first capture group of every match, so the pattern needs a group in parentheses.
// The set drops repeats and order: two texts compare equal when they name the same values, however
// often and in whatever order.
std::set<std::string> matches(const std::string& text, const std::string& pattern) {
    std::set<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        out.insert((*it)[1].str());
    return out;
}

// The help page behind F1 tells vekrun's options and exit statuses as the README does.
TEST(HelpPageText, VekrunsOptionsAndExitStatusesAreLevelWithTheReadme) {
    const std::string readme = sourceFile("README.md");
    const std::string page = sourceFile("docs/help/vekador-help.html");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(page.empty());
    // The leading line break ties the match to the start of a table row: "\n| 3 |" yields "3",
    // while a digit in a later cell is passed over. Both patterns take one-digit statuses.
    const auto readmeStatuses = matches(readme, "\\n\\| ([0-9]) \\|");
    const auto pageStatuses = matches(page, "<tr><td>([0-9])</td>");
    // The fixed count keeps the next comparison meaningful: if both patterns stopped matching, two
    // empty sets would still be equal. A new exit status needs this number raised along with both
    // documents.
    EXPECT_EQ(readmeStatuses.size(), 6u);
    EXPECT_EQ(pageStatuses, readmeStatuses);
    // Options are taken from the 200 characters that start at the usage line. If that line is
    // reworded, find gives npos and substr throws, which fails the test.
    const std::string usage = readme.substr(readme.find("vekrun [--ini FILE]"), 200);
    const auto options = matches(usage, "(--[a-z-]+)");
    // "--ini" is part of the text searched for above, so finding "--dry-run" as well shows that
    // the cut reaches past the first option.
    EXPECT_TRUE(options.count("--dry-run"));
    for (const auto& option : options)
        EXPECT_NE(page.find(option), std::string::npos) << option;
}

// One row of the lookup table. The name becomes the end of the test's name, so it must be unique
// and made of letters, digits and underscores. An entry in files that ends in a backslash is a
// folder.
struct LookupCase {
    const char* name;
    std::string programFile;
    std::vector<std::string> files; // below the root of P:
    std::string expected;
};

class HelpPageLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(HelpPageLookup, BesideTheProgramFirstThenTheInstalledShareFolder) {
    const LookupCase& c = GetParam();
    testsupport::TempDrives drives;
    drives.addDrive('P');
    drives.makeTree("P:\\", c.files);
    EXPECT_EQ(app::helpPagePath(c.programFile), c.expected);
}

// In "installed" nothing lies in usr\bin, so the lookup goes one folder up and down into
// share\vekador. In "noneGivesBeside" neither place has the page and the path beside the program
// comes back all the same, which gives the error box a path to name. A folder called
// vekador-help.html must not stop the search.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpPageLookup,
    ::testing::Values(
        LookupCase{"buildTree",
                   "P:\\build\\Vekador",
                   {"build\\vekador-help.html"},
                   "P:\\build\\vekador-help.html"},
        LookupCase{"installed",
                   "P:\\usr\\bin\\Vekador",
                   {"usr\\share\\vekador\\vekador-help.html"},
                   "P:\\usr\\share\\vekador\\vekador-help.html"},
        LookupCase{"besideWins",
                   "P:\\usr\\bin\\Vekador",
                   {"usr\\bin\\vekador-help.html", "usr\\share\\vekador\\vekador-help.html"},
                   "P:\\usr\\bin\\vekador-help.html"},
        LookupCase{
            "noneGivesBeside", "P:\\usr\\bin\\Vekador", {}, "P:\\usr\\bin\\vekador-help.html"},
        LookupCase{"aFolderOfThatNameIsNoPage",
                   "P:\\usr\\bin\\Vekador",
                   {"usr\\bin\\vekador-help.html\\", "usr\\share\\vekador\\vekador-help.html"},
                   "P:\\usr\\share\\vekador\\vekador-help.html"},
        LookupCase{"driveRoot", "P:\\Vekador", {}, "P:\\vekador-help.html"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The share folder is sought beside the program's own folder: P:\bin\Vekador leads to
// P:\share\vekador. For P:\Vekador that folder is the drive root, which has no parent, so a single
// candidate is left.
TEST(HelpPageLookup, ADriveRootHasNoShareFolderAbove) {
    EXPECT_EQ(app::helpPageCandidates("P:\\Vekador"),
              std::vector<std::string>{"P:\\vekador-help.html"});
    EXPECT_EQ(app::helpPageCandidates("P:\\bin\\Vekador"),
              (std::vector<std::string>{"P:\\bin\\vekador-help.html",
                                        "P:\\share\\vekador\\vekador-help.html"}));
}

class HelpCommands : public AppFixture {};

TEST_F(HelpCommands, ContentsAndTheDefaultWebsiteOpenTheHelpPage) {
    drives.writeFile("P:\\vekador-help.html", "<p>help</p>");
    startLogic();
    // Pins the precondition: with no website set, the website command has to fall back to the help
    // page, hence the same path twice below.
    EXPECT_EQ(TSettings.website, "");
    logic->Contents1Click();
    logic->Website1Click();
    const std::string page = drives.hostRoot('P') + "/vekador-help.html";
    EXPECT_EQ(shellOpened, (std::vector<std::string>{page, page}));
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(HelpCommands, TheOldPlaceholderAddressReadsAsTheHelpPage) {
    drives.writeFile("P:\\vekador-help.html", "<p>help</p>");
    // The ini file is in place before startLogic, so the stored placeholder is there to be found
    // at start. The result must be the help page, not the placeholder handed to the opener.
    drives.writeFile("P:\\Vekador.ini",
                     std::string("[Help]\r\nWebsite=") + stored::OldWebsitePlaceholder + "\r\n");
    startLogic();
    logic->Website1Click();
    EXPECT_EQ(shellOpened, std::vector<std::string>{drives.hostRoot('P') + "/vekador-help.html"});
}

TEST_F(HelpCommands, ASetWebsiteIsOpenedAsItIs) {
    drives.writeFile("P:\\Vekador.ini", "[Help]\r\nWebsite=https://example.org/vekador\r\n");
    startLogic();
    logic->Website1Click();
    EXPECT_EQ(shellOpened, std::vector<std::string>{"https://example.org/vekador"});
}

TEST_F(HelpCommands, AMissingHelpPageIsSaidInABox) {
    startLogic();
    logic->Contents1Click();
    EXPECT_TRUE(shellOpened.empty());
    // An ASSERT and not an EXPECT, because the lines after it index shown()[0], which must not be
    // done on an empty list.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs.shown()[0].text,
              "Unable to open P:\\vekador-help.html. The system cannot find the file specified.");
}

// The real opener, with a search path on which there is none.
struct NoOpenerCase {
    const char* name;
    // Runs on the started logic, which lets a row change a setting after start and just before the
    // click, as "website" does.
    std::function<void(app::MainLogic&)> command;
    // What the error text has to name: the drive path for files, the address as set for a website.
    std::string target;
};

class NoOpener : public AppFixture, public ::testing::WithParamInterface<NoOpenerCase> {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // An empty handler takes away the recording one that fills shellOpened, so the commands go
        // on to the real opener. This has to follow the base SetUp.
        platform::setShellOpenHandler({});
        drives.makeTree("P:\\", {"vekador-help.html=<p>help</p>", "empty-bin\\"});
        drives.writeFile("D:\\Veklogtmp.txt", "Start time\r\n");
        drives.writeFile("P:\\Vekador.ini", "[Reporting]\r\nLog location=D:\r\n");
        // getenv gives null for an unset variable, and a std::string must not be built from null.
        // The value is copied at once, since the setenv below may invalidate the pointer.
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        // PATH is replaced, not extended, so an xdg-open installed on the machine cannot be found.
        setenv("PATH", (drives.hostRoot('P') + "/empty-bin").c_str(), 1);
    }
    // The environment belongs to the whole process: without this, later tests would run with the
    // empty folder as their search path.
    void TearDown() override {
        setenv("PATH", m_oldPath.c_str(), 1);
        AppFixture::TearDown();
    }
    std::string m_oldPath;
};

TEST_P(NoOpener, TheCommandSaysSoInABox) {
    startLogic();
    GetParam().command(*logic);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs.shown()[0].text,
              toolkit::shellopenErrorText(GetParam().target, platform::WinError::NoAssociation));
    // The expected text above comes from shellopenErrorText itself, so that comparison cannot show
    // what it says. This line checks separately that the user is told which program is lacking.
    EXPECT_NE(dialogs.shown()[0].text.find("xdg-open"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NoOpener,
    ::testing::Values(
        NoOpenerCase{"help", [](app::MainLogic& l) { l.Contents1Click(); },
                     "P:\\vekador-help.html"},
        NoOpenerCase{"viewLog", [](app::MainLogic& l) { l.View1Click(); }, "D:\\Veklogtmp.txt"},
        NoOpenerCase{"runWindowHelp", [](app::MainLogic& l) { l.link().helpContents(); },
                     "P:\\vekador-help.html"},
        NoOpenerCase{"website",
                     [](app::MainLogic& l) {
                         TSettings.website = "https://example.org/vekador";
                         l.Website1Click();
                     },
                     "https://example.org/vekador"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Log file > View with an opener on the search path that starts and then fails, as xdg-open
// does when the program it picked cannot show the file.
struct FailingOpenerCase {
    const char* name;
    // Written into the fake xdg-open as its exit status.
    int exitCode;
    bool late;          // the failure comes after the time in which it counts as a failed start
    const char* reason; // empty: no box
};

class FailingOpener : public AppFixture, public ::testing::WithParamInterface<FailingOpenerCase> {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        platform::setShellOpenHandler({});
        drives.makeTree("P:\\", {"bin\\"});
        drives.writeFile("D:\\Veklogtmp.txt", "Start time\r\n");
        drives.writeFile("P:\\Vekador.ini", "[Reporting]\r\nLog location=D:\r\n");
        // The shell script and PATH need the host's path, as neither understands P:\.
        const std::string bin = drives.hostRoot('P') + "/bin";
        m_marker = bin + "/opened";
        // The script notes its first argument in the marker file and then exits with the row's
        // code. The marker is written before the exit, so it proves that the script ran, not that
        // it has ended.
        drives.writeFile("P:\\bin\\xdg-open", "#!/bin/sh\necho \"$1\" > '" + m_marker + "'\nexit " +
                                                  std::to_string(GetParam().exitCode) + "\n");
        // Without the execute permission the script would not be run as a program.
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        // The folder goes in front, so this xdg-open is found before an installed one, and the
        // rest of the search path stays usable.
        setenv("PATH", (bin + ":" + m_oldPath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", m_oldPath.c_str(), 1);
        AppFixture::TearDown();
    }
    // Handles the window's events until a box is shown; with none expected, until the opener
    // has run and a while after.
    void waitForTheOpener(bool boxExpected) {
        using namespace std::chrono;
        // The end of the opener reaches the window as an event, so waiting has to process events.
        // The short sleep keeps the loop from using a full processor core.
        const auto pump = [] {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(milliseconds(10));
        };
        // An upper limit: if the opener or the box never comes, the wait ends and the caller's
        // checks fail instead of hanging.
        const auto until = steady_clock::now() + seconds(10);
        while (steady_clock::now() < until && dialogs.count() == 0 &&
               (boxExpected || !std::filesystem::exists(m_marker)))
            pump();
        if (boxExpected)
            return;
        // The marker appears while the script is still running, so an unwanted box could follow
        // it. Another 300 ms of events gives such a box time to show up.
        for (const auto settle = steady_clock::now() + milliseconds(300);
             steady_clock::now() < settle;)
            pump();
    }
    std::string m_marker;
    std::string m_oldPath;
};

TEST_P(FailingOpener, SaysWhyAndWhereTheLogIsAndOffersItsOwnViewer) {
    const auto& c = GetParam();
    startLogic();
    std::vector<std::string> ownViewer;
    // Stands in for the viewer window and records the path it is asked to show.
    logic->logViewer().setShowOwnViewer(
        [&](const std::string& path) { ownViewer.push_back(path); });
    // With a window of zero, the script's failure already counts as late, and the test need not
    // wait out the real time.
    if (c.late)
        logic->logViewer().setFailureWindow(std::chrono::milliseconds(0));
    // The answer is laid ready before the click, because the box appears later, while
    // waitForTheOpener is processing events.
    dialogs.answerYes();
    logic->View1Click();
    EXPECT_TRUE(dialogs.shown().empty()); // the box comes once the opener has ended
    waitForTheOpener(c.reason[0] != '\0');
    EXPECT_TRUE(std::filesystem::exists(m_marker));
    if (c.reason[0] == '\0') {
        EXPECT_EQ(dialogs.count(), 0u);
        EXPECT_TRUE(ownViewer.empty());
        return;
    }
    ASSERT_EQ(dialogs.count(), 1u);
    const auto& box = dialogs.shown()[0];
    EXPECT_EQ(box.kind, platform::MsgKind::Error);
    EXPECT_TRUE(box.question);
    // The whole text is compared with the function that builds it; the two checks after it make
    // sure that the reason and the log's place are really in there.
    EXPECT_EQ(box.text, app::openerFailureText("D:\\Veklogtmp.txt", c.exitCode));
    EXPECT_NE(box.text.find(c.reason), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("The log file is D:\\Veklogtmp.txt."), std::string::npos);
    EXPECT_EQ(ownViewer, std::vector<std::string>{"D:\\Veklogtmp.txt"});
}

// Codes 3 and 4 have a meaning of their own for xdg-open and get a sentence each; 9 has none, so
// the number itself is told. Code 4 appears twice: soon after the start it brings the box, after
// the failure window it brings nothing.
INSTANTIATE_TEST_SUITE_P(
    ExitCodes, FailingOpener,
    ::testing::Values(FailingOpenerCase{"programFailed", 4, false,
                                        "the program it chose to show the file failed"},
                      FailingOpenerCase{"toolMissing", 3, false,
                                        "a program the opener needs is not installed"},
                      FailingOpenerCase{"otherCode", 9, false, "it ended with code 9"},
                      FailingOpenerCase{"shown", 0, false, ""},
                      FailingOpenerCase{"failsLongAfterItsStart", 4, true, ""}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The viewer of our own: the log's lines, read only, and closed by Escape.
TEST_F(AppFixture, TheOwnLogViewerShowsTheLogReadOnly) {
    drives.writeFile("D:\\Veklogtmp.txt", "Start time: 1\r\nProject: D:\\p.vek\r\n");
    const auto window = app::makeLogWindow("D:\\Veklogtmp.txt");
    window->show();
    // Found by type and object name, so renaming the control in the window gives null here.
    auto* text = window->findChild<QPlainTextEdit*>("LogM");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    // The file's CRLF pairs come back from the text control as single line feeds.
    EXPECT_EQ(text->toPlainText().toStdString(), "Start time: 1\nProject: D:\\p.vek\n");
    EXPECT_EQ(text->accessibleName(), "Log file");
    EXPECT_EQ(window->windowTitle().toStdString(), "Log file: D:\\Veklogtmp.txt");
    // The key goes to the text control, not to the window, so a control that swallowed Escape
    // would fail the test.
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
} // namespace apptest
