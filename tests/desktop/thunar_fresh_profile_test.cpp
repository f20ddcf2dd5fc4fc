// Thunar without a uca.xml of the user's own, and what switching the verbs off takes away
// again: only what switching them on created.
#include "desktop/action_files.h"
#include "desktop/file_manager_actions.h"
#include "file_manager_runner.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using desktop::FileManagerActions;
using desktop::FileManagerPlaces;
using desktop::Problem;
using desktop::Problems;
using namespace desktoptest;

// The system's actions, as a distribution installs them.
const char* const kSystemUca = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<actions>\n"
                               "<action>\n"
                               "\t<icon>utilities-terminal</icon>\n"
                               "\t<name>Open Terminal Here</name>\n"
                               "\t<unique-id>1-1</unique-id>\n"
                               "\t<command>exo-open --working-directory %f</command>\n"
                               "\t<directories/>\n"
                               "</action>\n"
                               "</actions>\n";

const char* const kOtherSystemUca = "<actions><action><name>Later dir</name>"
                                    "<unique-id>2-1</unique-id></action></actions>\n";

// A file of our actions alone, once they are taken out.
const char* const kEmptyUca = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";

const char* const kUsersAction = "<action><name>Mine</name><unique-id>3-1</unique-id>"
                                 "<command>true</command><directories/></action>\n";

// Every file and folder below root, relative, folders ending in "/", sorted.
std::vector<std::string> listTree(const std::string& root) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string rel = std::filesystem::relative(entry.path(), root).string();
        if (entry.is_directory() && !entry.is_symlink())
            rel += "/";
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class ThunarFreshProfileTest : public ::testing::Test {
  protected:
    ThunarFreshProfileTest()
        : m_program(m_root.path() + "/opt/vekador"), m_places{m_root.path() + "/home/data",
                                                              m_root.path() + "/home/config",
                                                              {m_root.path() + "/xdg-a",
                                                               m_root.path() + "/xdg-b",
                                                               m_root.path() + "/xdg-c"}},
          m_actions(m_places) {}

    [[nodiscard]] std::string uca() const { return readFile(m_actions.thunarActionsPath()); }

    TempDir m_root;
    std::string m_program;
    FileManagerPlaces m_places;
    FileManagerActions m_actions;
};

struct FreshCase {
    const char* label;
    bool systemFile;     // xdg-b holds Thunar's uca.xml (and xdg-c another one)
    bool userAddsAction; // between switching on and off
};

class FreshProfileCases : public ThunarFreshProfileTest,
                          public ::testing::WithParamInterface<FreshCase> {};

TEST_P(FreshProfileCases, StartsFromTheSystemFileAndGoesWhenNothingElseIsInIt) {
    const FreshCase& c = GetParam();
    const std::string systemB = m_root.path() + "/xdg-b/Thunar/uca.xml";
    const std::string systemC = m_root.path() + "/xdg-c/Thunar/uca.xml";
    std::filesystem::create_directories(m_root.path() + "/xdg-a/Thunar");
    if (c.systemFile) {
        writeFile(systemB, kSystemUca);
        writeFile(systemC, kOtherSystemUca);
    }
    ASSERT_EQ(m_actions.publish(m_program), Problems{});
    // Renewing the actions (the program moved) keeps the file the one that was created.
    const std::string moved = m_root.path() + "/moved/vekador";
    ASSERT_EQ(m_actions.publish(moved), Problems{});
    EXPECT_TRUE(m_actions.allPublished(moved));
    EXPECT_EQ(ucaActionField(uca(), "1-1", "name"), c.systemFile ? "Open Terminal Here" : "");
    EXPECT_EQ(ucaActionField(uca(), "2-1", "name"), "") << "only the first system file";
    EXPECT_EQ(ucaActionField(uca(), "vekador-copy", "name"), "Vekador");

    if (c.userAddsAction) {
        std::string text = uca();
        text.insert(text.find("</actions>"), kUsersAction);
        writeFile(m_actions.thunarActionsPath(), text);
    }
    ASSERT_EQ(m_actions.withdraw(), Problems{});
    if (c.userAddsAction) {
        std::string expected = c.systemFile ? kSystemUca : kEmptyUca;
        expected.insert(expected.find("</actions>"), kUsersAction);
        EXPECT_EQ(uca(), expected);
    } else {
        EXPECT_FALSE(exists(m_actions.thunarActionsPath()));
        EXPECT_FALSE(exists(parentOf(m_actions.thunarActionsPath())))
            << "the folder made for it goes too";
    }
    if (c.systemFile) {
        EXPECT_EQ(readFile(systemB), kSystemUca);
        EXPECT_EQ(readFile(systemC), kOtherSystemUca);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FreshProfileCases,
                         ::testing::Values(FreshCase{"NoSystemFile", false, false},
                                           FreshCase{"SystemFile", true, false},
                                           FreshCase{"NoSystemFileChangedByTheUser", false, true},
                                           FreshCase{"SystemFileChangedByTheUser", true, true}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(ThunarFreshProfileTest, AUsersFileIsNeverRemoved) {
    // The user's file holds only our actions after switching off, yet it was not created here.
    writeFile(m_actions.thunarActionsPath(), kSystemUca);
    ASSERT_EQ(m_actions.publish(m_program), Problems{});
    ASSERT_EQ(m_actions.withdraw(), Problems{});
    EXPECT_EQ(uca(), kSystemUca);
}

TEST_F(ThunarFreshProfileTest, UnreadableSystemFileCreatesNoUserFile) {
    const std::string system = m_root.path() + "/xdg-a/Thunar/uca.xml";
    writeFile(system, "<actions><action>");
    const Problems problems = m_actions.publish(m_program);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, Problem::Kind::UcaMalformed);
    EXPECT_EQ(problems[0].path, system);
    EXPECT_FALSE(exists(m_actions.thunarActionsPath())) << "it would hide the system's actions";
    EXPECT_TRUE(exists(m_actions.kdeServiceMenuPath()));
}

TEST_F(ThunarFreshProfileTest, SwitchingOffRemovesOnlyTheFoldersItMadeThatAreEmpty) {
    // The user's own empty folder, and a file of the user's put later into a folder made here.
    std::filesystem::create_directories(m_places.dataHome + "/nautilus");
    ASSERT_EQ(m_actions.publish(m_program), Problems{});
    writeFile(m_places.dataHome + "/kio/servicemenus/other.desktop", "[Desktop Entry]\n");

    ASSERT_EQ(m_actions.withdraw(), Problems{});
    EXPECT_EQ(listTree(m_root.path() + "/home"),
              (std::vector<std::string>{"data/", "data/kio/", "data/kio/servicemenus/",
                                        "data/kio/servicemenus/other.desktop", "data/nautilus/"}));
    EXPECT_FALSE(exists(m_actions.creationNotePath()));
}

// The system's file as distributions ship it begins with a document type declaration. It is
// read past; the user's file started from it is written without one, as Thunar writes its own,
// and goes again when switching off.
TEST_F(ThunarFreshProfileTest, ASystemFileWithADoctypeIsReadAndTheUsersFileHasNone) {
    const std::string system = m_root.path() + "/xdg-a/Thunar/uca.xml";
    const std::string shipped = readFile(VEK_DESKTOP_FIXTURES "/system_uca_doctype.xml");
    ASSERT_NE(shipped.find("<!DOCTYPE actions ["), std::string::npos);
    writeFile(system, shipped);

    ASSERT_EQ(m_actions.publish(m_program), Problems{});
    EXPECT_TRUE(m_actions.allPublished(m_program));
    const std::string user = uca();
    EXPECT_EQ(user.find("<!DOCTYPE"), std::string::npos);
    EXPECT_EQ(user.find("<!ELEMENT"), std::string::npos);
    EXPECT_EQ(user.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<!--", 0), 0u) << user;
    EXPECT_EQ(ucaActionField(user, "1-1", "name"), "Open Terminal Here");
    EXPECT_EQ(ucaActionField(user, "1-2", "name"), "Find in this folder");
    EXPECT_EQ(ucaActionField(user, "vekador-paste", "name"), "VekadorPaste");

    ASSERT_EQ(m_actions.withdraw(), Problems{});
    EXPECT_FALSE(exists(m_actions.thunarActionsPath()));
    EXPECT_EQ(readFile(system), shipped);
}

// A user's own file that kept the declaration (copied from the system's by hand) is edited
// around it, and switching off gives it back byte for byte.
TEST_F(ThunarFreshProfileTest, AUsersFileWithADoctypeKeepsItByteForByte) {
    const std::string shipped = readFile(VEK_DESKTOP_FIXTURES "/system_uca_doctype.xml");
    writeFile(m_actions.thunarActionsPath(), shipped);
    ASSERT_EQ(m_actions.publish(m_program), Problems{});
    EXPECT_EQ(ucaActionField(uca(), "vekador-copy", "name"), "Vekador");
    EXPECT_EQ(uca().rfind(shipped.substr(0, shipped.find("<actions>")), 0), 0u);
    ASSERT_EQ(m_actions.withdraw(), Problems{});
    EXPECT_EQ(uca(), shipped);
}

// Once Thunar has run, it has rewritten the file that switching on created, in its own way:
// the system's action got a unique-id, its translations are gone, the declaration and comments
// too (fixtures/thunar_rewritten_uca.xml, from fixtures/system_uca_translated.xml). When what
// is left after our actions go holds the system's actions, by name and command, the file goes,
// so that it does not hide the system's file for good; anything else of the user's keeps it.
struct RewrittenCase {
    const char* label;
    std::string from; // replaced in the rewritten file ...
    std::string to;   // ... by this, before switching off
    bool removed;
};

// The system's action as Thunar wrote it.
const char* const kRewrittenSystemAction =
    "<action>\n\t<icon>utilities-terminal</icon>\n\t<name>Open Terminal Here</name>\n"
    "\t<submenu></submenu>\n\t<unique-id>1734000000000001-1</unique-id>\n"
    "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
    "\t<description>Opens a terminal in this folder</description>\n\t<range></range>\n"
    "\t<patterns>*</patterns>\n\t<startup-notify/>\n\t<directories/>\n</action>\n";

class ThunarRewroteIt : public ThunarFreshProfileTest,
                        public ::testing::WithParamInterface<RewrittenCase> {};

TEST_P(ThunarRewroteIt, TheFileGoesWhenItHoldsTheSystemsActionsAlone) {
    const RewrittenCase& c = GetParam();
    const std::string system = m_root.path() + "/xdg-b/Thunar/uca.xml";
    const std::string shipped = readFile(VEK_DESKTOP_FIXTURES "/system_uca_translated.xml");
    writeFile(system, shipped);
    ASSERT_EQ(m_actions.publish(m_program), Problems{});
    EXPECT_EQ(ucaActionField(uca(), "vekador-copy", "name"), "Vekador");

    // Thunar starts and writes the file anew, our actions kept.
    std::string ours;
    for (const auto& verb : desktop::detail::kVerbs)
        ours += desktop::detail::thunarAction(m_program, verb, "\n");
    std::string rewritten = readFile(VEK_DESKTOP_FIXTURES "/thunar_rewritten_uca.xml");
    rewritten.replace(rewritten.find("@OUR_ACTIONS@"), 13, ours);
    if (!c.from.empty()) {
        const auto at = rewritten.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        rewritten.replace(at, c.from.size(), c.to);
    }
    writeFile(m_actions.thunarActionsPath(), rewritten);
    EXPECT_TRUE(m_actions.allPublished(m_program));

    ASSERT_EQ(m_actions.withdraw(), Problems{});
    if (c.removed) {
        EXPECT_FALSE(exists(m_actions.thunarActionsPath()));
        EXPECT_FALSE(exists(parentOf(m_actions.thunarActionsPath())))
            << "the folder made for it goes too";
    } else {
        ASSERT_TRUE(exists(m_actions.thunarActionsPath()));
        EXPECT_EQ(ucaActionField(uca(), "vekador-copy", "name"), "");
        EXPECT_EQ(ucaActionField(uca(), "vekador-paste", "name"), "");
        EXPECT_NE(uca().find(c.to), std::string::npos) << uca();
    }
    EXPECT_EQ(readFile(system), shipped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThunarRewroteIt,
    ::testing::Values(RewrittenCase{"AsThunarWroteIt", "", "", true},
                      RewrittenCase{"WithAnotherIcon", "<icon>utilities-terminal</icon>",
                                    "<icon>terminal</icon>", true},
                      RewrittenCase{"UserAddedAnAction", "</actions>",
                                    std::string(kUsersAction) + "</actions>", false},
                      RewrittenCase{"UserChangedTheCommand", "--launch TerminalEmulator</command>",
                                    "--launch MyTerminal</command>", false},
                      RewrittenCase{"UserRenamedTheAction", "<name>Open Terminal Here</name>",
                                    "<name>Terminal</name>", false},
                      RewrittenCase{"UserRemovedTheSystemsAction", kRewrittenSystemAction, "",
                                    false}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(FileManagerPlacesConfigDirsTest, ComeFromXdgConfigDirsOrEtcXdg) {
    struct Case {
        const char* value;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {nullptr, {"/etc/xdg"}},
        {"", {"/etc/xdg"}},
        {"/a:/b/c", {"/a", "/b/c"}},
        {"relative:/b::", {"/b"}},
    };
    const char* old = std::getenv("XDG_CONFIG_DIRS");
    const std::string saved = old != nullptr ? old : "";
    for (const Case& c : cases) {
        c.value != nullptr ? ::setenv("XDG_CONFIG_DIRS", c.value, 1)
                           : ::unsetenv("XDG_CONFIG_DIRS");
        EXPECT_EQ(FileManagerPlaces::fromEnvironment().configDirs, c.want)
            << (c.value != nullptr ? c.value : "unset");
    }
    old != nullptr ? ::setenv("XDG_CONFIG_DIRS", saved.c_str(), 1) : ::unsetenv("XDG_CONFIG_DIRS");
}

} // namespace
