// What publishing and withdrawing the folder verbs do to the user's files.
#include "desktop/file_manager_actions.h"
#include "file_manager_runner.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using desktop::FileManagerActions;
using desktop::FileManagerPlaces;
using desktop::Problem;
using desktop::Problems;
using namespace desktoptest;

// Thunar's own layout, as it writes the file, with two actions of the user's.
const char* const kUserUca = R"(<?xml version="1.0" encoding="UTF-8"?>
<actions>
<action>
	<icon>utilities-terminal</icon>
	<name>Open Terminal Here</name>
	<submenu></submenu>
	<unique-id>1700000000000000-1</unique-id>
	<command>exo-open --working-directory %f --launch TerminalEmulator</command>
	<description>Example for a custom action</description>
	<range></range>
	<patterns>*</patterns>
	<startup-notify/>
	<directories/>
</action>
<action>
	<icon></icon>
	<name>Grep &amp; count &lt;here&gt;</name>
	<submenu>Tools</submenu>
	<unique-id>1700000000000000-2</unique-id>
	<command>sh -c &apos;grep -c x &quot;$1&quot;&apos; sh %f</command>
	<description></description>
	<range>1-1</range>
	<patterns>*.txt;*.md</patterns>
	<text-files/>
</action>
</actions>
)";

// Gives each test its own data and config folders below a temporary root, so that publishing stays
// away from the real home folder. The tests ask m_actions for the file paths instead of spelling
// them out, so they do not depend on the layout.
class FileManagerFilesTest : public ::testing::Test {
  protected:
    // The program path holds spaces and an ampersand on purpose: it has to be quoted for a shell
    // and escaped in Thunar's XML.
    FileManagerFilesTest()
        : m_data(m_root.path() + "/data"), m_config(m_root.path() + "/config"),
          m_program(m_root.path() + "/opt/Vekador & co/vekador"),
          m_actions(FileManagerPlaces{m_data, m_config}) {}

    // The eight files that belong to the program alone. Thunar's file is not among them because it
    // also holds the user's actions: withdrawing edits that file and does not delete it.
    [[nodiscard]] std::vector<std::string> ownFiles() const {
        return {m_actions.kdeServiceMenuPath(),     m_actions.nautilusScriptPath(false),
                m_actions.nautilusScriptPath(true), m_actions.nemoActionPath(false),
                m_actions.nemoActionPath(true),     m_actions.nemoLauncherPath(),
                m_actions.cajaScriptPath(false),    m_actions.cajaScriptPath(true)};
    }

    // Looks at the owner's execute bit. A path that cannot be examined counts as not executable.
    static bool executable(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0100) != 0;
    }

    // Matches any part of the path, so naming a folder is enough to find a problem with a file
    // below it.
    static bool mentions(const Problems& problems, const std::string& part) {
        for (const Problem& p : problems) {
            if (p.path.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    // Has to stay the first member: members are initialised in the order of declaration, the other
    // paths are built from this one, and m_actions is built from those.
    TempDir m_root;
    std::string m_data, m_config, m_program;
    FileManagerActions m_actions;
};

TEST_F(FileManagerFilesTest, PublishWritesEveryActionAndWithdrawRemovesThem) {
    EXPECT_FALSE(m_actions.allPublished(m_program));
    ASSERT_EQ(m_actions.publish(m_program), Problems{});
    for (const std::string& path : ownFiles()) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(exists(path));
        // The marker text has to be in all eight files, whatever their format.
        EXPECT_NE(readFile(path).find("vekador-file-manager-action"), std::string::npos);
    }
    // Scripts must run, and KDE 6 ignores service menus without the executable bit.
    for (const std::string& path :
         {m_actions.kdeServiceMenuPath(), m_actions.nautilusScriptPath(false),
          m_actions.nautilusScriptPath(true), m_actions.cajaScriptPath(false),
          m_actions.cajaScriptPath(true), m_actions.nemoLauncherPath()})
        EXPECT_TRUE(executable(path)) << path;
    const std::string kde = readFile(m_actions.kdeServiceMenuPath());
    EXPECT_NE(kde.find("MimeType=inode/directory;"), std::string::npos);
    // KDE takes both verbs from one file with a group for each, while Nemo below has a file per
    // verb.
    EXPECT_EQ(keyFileValue(kde, "Desktop Action vekadorCopy", "Name"), "Vekador");
    EXPECT_EQ(keyFileValue(kde, "Desktop Action vekadorPaste", "Name"), "VekadorPaste");
    for (bool paste : {false, true}) {
        const std::string nemo = readFile(m_actions.nemoActionPath(paste));
        EXPECT_EQ(keyFileValue(nemo, "Nemo Action", "Name"), paste ? "VekadorPaste" : "Vekador");
        // Nemo offers the action only for a single selected item, and the next line restricts it
        // to folders.
        EXPECT_EQ(keyFileValue(nemo, "Nemo Action", "Selection"), "s");
        EXPECT_EQ(keyFileValue(nemo, "Nemo Action", "Extensions"), "dir;");
    }
    const std::string uca = readFile(m_actions.thunarActionsPath());
    EXPECT_EQ(ucaActionField(uca, "vekador-copy", "name"), "Vekador");
    EXPECT_EQ(ucaActionField(uca, "vekador-paste", "name"), "VekadorPaste");
    // There was no actions file before, so this element can only come from the published actions.
    EXPECT_NE(uca.find("<directories/>"), std::string::npos);
    EXPECT_TRUE(m_actions.allPublished(m_program));
    // The check covers the program path too: a full set of actions that starts another program
    // does not count as published.
    EXPECT_FALSE(m_actions.allPublished(m_program + "2"));

    ASSERT_EQ(m_actions.withdraw(), Problems{});
    for (const std::string& path : ownFiles())
        EXPECT_FALSE(exists(path)) << path;
    // Only the action has to be gone from Thunar's file; the helper gives an empty string for a
    // field it does not find.
    EXPECT_EQ(ucaActionField(readFile(m_actions.thunarActionsPath()), "vekador-copy", "name"), "");
    EXPECT_FALSE(m_actions.allPublished(m_program));
    EXPECT_EQ(m_actions.withdraw(), Problems{}) << "withdrawing twice";
}

TEST_F(FileManagerFilesTest, MissingActionIsNoticedAndPublishedAgain) {
    ASSERT_EQ(m_actions.publish(m_program), Problems{});
    // Each file is removed in turn with the rest in place, so a single missing file must turn
    // allPublished false, and one more publish must bring it back.
    for (const std::string& path : ownFiles()) {
        SCOPED_TRACE(path);
        std::filesystem::remove(path);
        EXPECT_FALSE(m_actions.allPublished(m_program));
        ASSERT_EQ(m_actions.publish(m_program), Problems{});
        EXPECT_TRUE(m_actions.allPublished(m_program));
    }
    ::chmod(m_actions.nautilusScriptPath(false).c_str(), 0644);
    // The content is still right at this point, so the mode 0644 alone has to spoil the check.
    EXPECT_FALSE(m_actions.allPublished(m_program)) << "a script that cannot run";
}

TEST_F(FileManagerFilesTest, PublishingForAnotherProgramReplacesTheActions) {
    ASSERT_EQ(m_actions.publish(m_program), Problems{});
    const std::string moved = m_root.path() + "/moved/vekador";
    ASSERT_EQ(m_actions.publish(moved), Problems{});
    EXPECT_TRUE(m_actions.allPublished(moved));
    EXPECT_FALSE(m_actions.allPublished(m_program));
    const std::string uca = readFile(m_actions.thunarActionsPath());
    // The tag in front and the < behind make these match the whole id, so an id that merely begins
    // alike is not counted.
    for (const char* id : {"<unique-id>vekador-copy<", "<unique-id>vekador-paste<"}) {
        const size_t first = uca.find(id);
        ASSERT_NE(first, std::string::npos);
        // A second hit would mean that publishing put new actions beside the old ones instead of
        // replacing them.
        EXPECT_EQ(uca.find(id, first + 1), std::string::npos) << "one action per verb";
    }
    EXPECT_EQ(ucaActionField(uca, "vekador-copy", "command"), shellQuote(moved) + " %f copy");
}

// A starting content for Thunar's file and what withdrawing leaves of it. The second text is
// needed where publishing has to change the layout to make room for its actions.
struct UcaCase {
    const char* label;
    std::string original;
    std::string afterWithdraw; // empty: the original bytes
};

class UcaKeptTest : public FileManagerFilesTest, public ::testing::WithParamInterface<UcaCase> {};

// Publishes over the user's content, publishes again and then withdraws. Whole texts are compared,
// so reformatting, changed line ends or a lost comment would fail.
TEST_P(UcaKeptTest, UsersActionsSurvivePublishAndWithdraw) {
    const UcaCase& c = GetParam();
    // 0600 is stricter than the usual mode of a new file, so a file replaced with default rights
    // would show at the end.
    writeFile(m_actions.thunarActionsPath(), c.original, 0600);
    ASSERT_EQ(m_actions.publish(m_program), Problems{});
    const std::string published = readFile(m_actions.thunarActionsPath());
    EXPECT_EQ(ucaActionField(published, "vekador-copy", "command"),
              shellQuote(m_program) + " %f copy");
    EXPECT_EQ(ucaActionField(published, "vekador-paste", "command"),
              shellQuote(m_program) + " %f paste");
    EXPECT_TRUE(m_actions.allPublished(m_program));
    // A repeat for the same program must recognise its own actions and leave every byte as it was.
    ASSERT_EQ(m_actions.publish(m_program), Problems{});
    EXPECT_EQ(readFile(m_actions.thunarActionsPath()), published) << "publishing twice";

    ASSERT_EQ(m_actions.withdraw(), Problems{});
    // The Empty row also starts from an empty text, but its afterWithdraw is filled, so the
    // fallback to the original does not apply to it.
    EXPECT_EQ(readFile(m_actions.thunarActionsPath()),
              c.afterWithdraw.empty() ? c.original : c.afterWithdraw);
    struct stat st {};
    ASSERT_EQ(::stat(m_actions.thunarActionsPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file keeps its permissions";
}

// Expects bare \n line ends; an existing \r\n would come out as \r\r\n.
std::string crlf(std::string s) {
    std::string out;
    for (char ch : s)
        out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
}

// Three rows do not return to their first bytes. OnOneLine keeps the line break put before
// </actions>. SelfClosedRoot has its <actions/> opened into a pair, since actions need a place
// inside it, and the pair stays. Empty is left with a declaration and an empty root. The other
// rows must come back byte for byte, among them one with a byte order mark, single quotes in the
// declaration, a CDATA section and a comment that looks like an element.
INSTANTIATE_TEST_SUITE_P(
    Layouts, UcaKeptTest,
    ::testing::Values(
        UcaCase{"ThunarsOwn", kUserUca, ""}, UcaCase{"CrLf", crlf(kUserUca), ""},
        UcaCase{"CommentsCdataAttributes",
                "\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- mine -->\n<actions lang=\"en\">\n"
                "  <!-- a <fake> action -->\n  <action><name><![CDATA[a < b]]></name>"
                "<unique-id>x&#45;1</unique-id><command>ls %f</command>"
                "<directories/></action>\n</actions>\n<!-- end -->\n",
                ""},
        // Ours go on lines of their own; the break before </actions> stays behind.
        // Positions after text of several bytes a character (and of surrogate pairs in the
        // reader's own counting) still fall on the right bytes.
        UcaCase{"NonAsciiCrLfComments",
                crlf("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<!-- Aktionen f\xC3\xBCr \xE2\x9C\x93 \xF0\x9F\x98\x80 -->\n"
                     "<actions>\n"
                     "<action>\n"
                     "\t<icon>\xF0\x9F\x93\x81</icon>\n"
                     "\t<name>\xC3\x96"
                     "ffnen \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80</name>\n"
                     "\t<unique-id>1700000000000000-3</unique-id>\n"
                     "\t<command>x %f</command>\n"
                     "\t<!-- \xC3\xA9t\xC3\xA9 <b> -->\n"
                     "\t<directories/>\n"
                     "</action>\n"
                     "<!-- \xF0\x9F\x98\x80\xF0\x9F\x98\x80 -->\n"
                     "</actions>\n"
                     "<!-- fin \xE2\x9C\x93 -->\n"),
                ""},
        UcaCase{"OnOneLine", "<actions><action><name>a</name></action></actions>",
                "<actions><action><name>a</name></action>\n</actions>"},
        UcaCase{"NoActions", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n",
                ""},
        UcaCase{"SelfClosedRoot", "<actions/>\n", "<actions>\n</actions>\n"},
        UcaCase{"Empty", "",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n"}),
    [](const auto& p) { return std::string(p.param.label); });

// The pair holds a label for the test name and the content of the file.
class UcaUnparsableTest
    : public FileManagerFilesTest,
      public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(UcaUnparsableTest, IsLeftAloneAndReported) {
    const std::string original = GetParam().second;
    const std::string path = m_actions.thunarActionsPath();
    writeFile(path, original);
    const Problems published = m_actions.publish(m_program);
    // One problem and no more: the user's broken file is reported instead of repaired, and the
    // other file managers are not held up by it.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(mentions(published, path));
    EXPECT_EQ(readFile(path), original);
    EXPECT_TRUE(exists(m_actions.kdeServiceMenuPath()))
        << "the other file managers still get theirs";
    // One file manager left out is enough for the whole to count as not published.
    EXPECT_FALSE(m_actions.allPublished(m_program));

    // Withdrawing has to report the file as well, since one that cannot be parsed cannot be
    // searched for the program's actions.
    const Problems withdrawn = m_actions.withdraw();
    ASSERT_EQ(withdrawn.size(), 1u);
    EXPECT_TRUE(mentions(withdrawn, path));
    EXPECT_EQ(readFile(path), original);
    EXPECT_FALSE(exists(m_actions.kdeServiceMenuPath()));
}

// Not all rows are malformed XML. OtherRoot parses, but its root is not actions, and Latin1 is
// plain ASCII that declares an encoding other than UTF-8. UnknownEntity uses &nbsp;, which HTML
// defines and XML does not. NotUtf8 holds a lone 0xE9 byte, which is no complete UTF-8 character.
// TextAfterRoot and TwoRoots are in order up to the first </actions>, so a reader may not stop
// there.
INSTANTIATE_TEST_SUITE_P(
    Broken, UcaUnparsableTest,
    ::testing::Values(
        std::make_pair("Unclosed", "<actions>\n<action><name>a</name>\n"),
        std::make_pair("Mismatched", "<actions><action><name>a</command></action></actions>"),
        std::make_pair("UnknownEntity", "<actions><action><name>&nbsp;</name></action></actions>"),
        std::make_pair("BareAmpersand", "<actions><action><name>a & b</name></action></actions>"),
        std::make_pair("OtherRoot", "<menu><action/></menu>"),
        std::make_pair("NotUtf8", "<actions><action><name>\xE9</name></action></actions>"),
        std::make_pair("Latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><actions/>"),
        std::make_pair("TextAfterRoot", "<actions></actions>\nstray"),
        std::make_pair("TwoRoots", "<actions></actions><actions></actions>"),
        std::make_pair("OpenComment", "<actions><!-- </actions>"),
        std::make_pair("UnquotedAttribute", "<actions a=b></actions>"),
        std::make_pair("NotXml", "this is not xml")),
    [](const auto& p) { return std::string(p.param.first); });

TEST_F(FileManagerFilesTest, LinkedUcaIsEditedWhereItLeads) {
    const std::string real = m_root.path() + "/dotfiles/uca.xml";
    writeFile(real, kUserUca);
    // The link is made before publish has run, so its folder has to be created by hand.
    std::filesystem::create_directories(parentOf(m_actions.thunarActionsPath()));
    std::filesystem::create_symlink(real, m_actions.thunarActionsPath());
    ASSERT_EQ(m_actions.publish(m_program), Problems{});
    // Writing a new file and renaming it over this path would turn the link into a plain file and
    // leave the user's real file unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(m_actions.thunarActionsPath()));
    EXPECT_EQ(ucaActionField(readFile(real), "vekador-copy", "name"), "Vekador");
    ASSERT_EQ(m_actions.withdraw(), Problems{});
    EXPECT_TRUE(std::filesystem::is_symlink(m_actions.thunarActionsPath()));
    EXPECT_EQ(readFile(real), kUserUca);
}

TEST_F(FileManagerFilesTest, FilesOfTheSameNameThatAreNotOursStay) {
    // The script mentions Vekador but lacks the marker text, so neither its place nor that word
    // may make it count as the program's own.
    const std::string userScript = "#!/bin/sh\necho my own Vekador script\n";
    writeFile(m_actions.nautilusScriptPath(false), userScript, 0755);
    // Another program's file in the KDE folder, to show that withdrawing removes single files and
    // not the folder around them.
    const std::string neighbour = parentOf(m_actions.kdeServiceMenuPath()) + "/other.desktop";
    writeFile(neighbour, "[Desktop Entry]\nType=Service\n");

    const Problems published = m_actions.publish(m_program);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(mentions(published, m_actions.nautilusScriptPath(false)));
    EXPECT_EQ(readFile(m_actions.nautilusScriptPath(false)), userScript);
    EXPECT_TRUE(exists(m_actions.nautilusScriptPath(true)));
    EXPECT_FALSE(m_actions.allPublished(m_program));

    const Problems withdrawn = m_actions.withdraw();
    // The user's script is reported again and kept, while the paste script beside it is removed.
    ASSERT_EQ(withdrawn.size(), 1u);
    EXPECT_EQ(readFile(m_actions.nautilusScriptPath(false)), userScript);
    EXPECT_FALSE(exists(m_actions.nautilusScriptPath(true)));
    EXPECT_TRUE(exists(neighbour));
}

TEST_F(FileManagerFilesTest, WriteFailuresAreReportedAndTheRestIsWritten) {
    // Plain files where folders are needed: no permission bits involved.
    writeFile(m_config + "/Thunar", "not a folder");
    // Missing permissions would not stop a test that runs as root, but a file where a folder is
    // needed stops every user.
    writeFile(m_data + "/nemo", "not a folder");
    const Problems problems = m_actions.publish(m_program);
    // The number of problems is left open here; what counts is that each blocked place is named
    // among them.
    EXPECT_TRUE(mentions(problems, m_config + "/Thunar"));
    EXPECT_TRUE(mentions(problems, m_data + "/nemo"));
    EXPECT_TRUE(exists(m_actions.kdeServiceMenuPath()));
    EXPECT_TRUE(exists(m_actions.cajaScriptPath(true)));
    EXPECT_FALSE(m_actions.allPublished(m_program));
    EXPECT_EQ(readFile(m_config + "/Thunar"), "not a folder");
}

TEST_F(FileManagerFilesTest, ProgramPathsWithoutASafeFormWriteNothing) {
    // A relative path, an empty one, one with a line feed and one with a byte that is not valid
    // UTF-8.
    for (const std::string& program :
         {std::string("relative/vekador"), std::string(""), m_root.path() + "/a\nb/vekador",
          m_root.path() + "/bad\xFFutf8/vekador"}) {
        SCOPED_TRACE(program);
        const Problems problems = m_actions.publish(program);
        // One problem for the program path as a whole, not one for each file that would have been
        // written.
        EXPECT_EQ(problems.size(), 1u);
        // Even the two top folders must be absent, so the path has to be checked before anything
        // is created.
        EXPECT_FALSE(exists(m_data));
        EXPECT_FALSE(exists(m_config));
        EXPECT_FALSE(m_actions.allPublished(program));
    }
}

TEST(FileManagerPlacesTest, NemoLauncherPathWithPercentIsRefusedForNemoOnly) {
    TempDir root;
    // The percent sign is in the data folder and not in the program path, so it is the place of
    // the launcher that causes the refusal.
    FileManagerActions actions(FileManagerPlaces{root.path() + "/100% data", root.path() + "/c"});
    const Problems problems = actions.publish(root.path() + "/vekador");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, Problem::Kind::NemoLauncherPercent);
    // Nemo's action is withheld along with its launcher, while the KDE and Thunar files are
    // written as usual.
    EXPECT_FALSE(exists(actions.nemoActionPath(false)));
    EXPECT_TRUE(exists(actions.kdeServiceMenuPath()));
    EXPECT_TRUE(exists(actions.thunarActionsPath()));
}

TEST(FileManagerPlacesTest, ComeFromXdgVariablesOrTheHomeFolder) {
    struct Case {
        const char* data;
        const char* config;
        std::string wantData;
        std::string wantConfig;
    };
    // An unset variable, an empty one and a relative path all lead to the folders below HOME,
    // since the XDG rules accept absolute paths only.
    const Case cases[] = {
        {"/x/data", "/x/config", "/x/data", "/x/config"},
        {nullptr, nullptr, "/home/u/.local/share", "/home/u/.config"},
        {"relative", "", "/home/u/.local/share", "/home/u/.config"},
    };
    // Copied into a string before HOME is changed, because setenv may invalidate the pointer from
    // getenv.
    const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/u", 1);
    for (const Case& c : cases) {
        // A null entry has to unset the variable: setenv needs a string, and an empty value is a
        // case of its own in the table.
        c.data != nullptr ? ::setenv("XDG_DATA_HOME", c.data, 1) : ::unsetenv("XDG_DATA_HOME");
        c.config != nullptr ? ::setenv("XDG_CONFIG_HOME", c.config, 1)
                            : ::unsetenv("XDG_CONFIG_HOME");
        // Built anew for each row, after both variables are set, because the places are taken from
        // the environment at this call.
        const FileManagerPlaces places = FileManagerPlaces::fromEnvironment();
        EXPECT_EQ(places.dataHome, c.wantData);
        EXPECT_EQ(places.configHome, c.wantConfig);
    }
    ::setenv("HOME", oldHome.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
