// Each published verb, started the way its file manager starts it, must hand the program
// exactly the clicked folder and the verb, whatever characters the folder name holds.
#include "desktop/file_manager_actions.h"
#include "file_manager_runner.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using desktop::FileManagerActions;
using desktop::FileManagerPlaces;
using namespace desktoptest;

enum class Launch {
    kde,
    nautilusRelative,
    nautilusAbsolute,
    nemo,
    cajaRelative,
    cajaAbsolute,
    thunar
};

// The text becomes part of the test's name, so it may hold only letters, digits and underscores
// and must differ for each launch. The "?" fallback would not be accepted as a test name.
const char* launchName(Launch l) {
    switch (l) {
    case Launch::kde:
        return "Kde";
    case Launch::nautilusRelative:
        return "NautilusRelative";
    case Launch::nautilusAbsolute:
        return "NautilusAbsolute";
    case Launch::nemo:
        return "Nemo";
    case Launch::cajaRelative:
        return "CajaRelative";
    case Launch::cajaAbsolute:
        return "CajaAbsolute";
    case Launch::thunar:
        return "Thunar";
    }
    return "?";
}

// The label goes into the failure trace, because name may hold newlines, quotes or other bytes
// that read badly there.
struct FolderCase {
    const char* label;
    const char* name;
};

// Every name becomes one folder under the same parent, so entries must be distinct and free of
// slashes. A repeated name would make create_directory return false and stop the test.
const FolderCase kFolders[] = {
    {"Plain", "plain"},
    {"Blanks", "two  blanks "},
    {"LeadingBlank", " leading"},
    {"SingleQuote", "it's"},
    {"LoneSingleQuote", "'"},
    {"DoubleQuotes", "say \"hi\""},
    {"LeadingDash", "-n"},
    {"LeadingDoubleDash", "--help"},
    {"Newline", "line\nbreak"},
    {"TrailingNewline", "ends in newline\n"},
    {"Dollar", "$HOME $(id) ${x}"},
    {"Backticks", "`id` `"},
    {"Backslashes", "back\\slash\\"},
    {"Percent", "100% %f %U %% %F"},
    {"ShellOperators", "a;b & c | d > e < f"},
    {"Glob", "*?[a]"},
    {"Hash", "#hash"},
    {"Tilde", "~tilde"},
    {"Tab", "tab\there"},
    {"Unicode", "\xC3\xBCn\xC3\xAF \xE2\x9C\x93"},
    {"UriLike", "file:%2F%zz"},
};

// The program and the XDG places carry characters that need quoting too.
class LaunchTest : public ::testing::TestWithParam<Launch> {
  protected:
    void SetUp() override {
        m_data = m_root.path() + "/data home 'q' $x \"d\" \\ `b`";
        m_config = m_root.path() + "/config `c` \\ home";
        // The folder part holds a lone % and the file name a literal %f, so a command that carries
        // the path without escaping them can have them taken for field codes.
        m_program = m_root.path() + "/bin it's \"$HOME\" `x` \\ % & ;/vekador %f stand-in";
        m_record = m_root.path() + "/argv.bin";
        writeStandIn(m_program);
        ::setenv("VEK_ARGV_RECORD", m_record.c_str(), 1);
        m_folders = m_root.path() + "/folders";
        std::filesystem::create_directories(m_folders);
        m_actions = std::make_unique<FileManagerActions>(FileManagerPlaces{m_data, m_config});
        ASSERT_EQ(m_actions->publish(m_program), desktop::Problems{});
    }

    // Starts the verb on the folder; answers the arguments the program received.
    std::vector<std::string> launch(Launch how, bool paste, const std::string& name) {
        // Without this, a launch that never reaches the program would return the arguments of the
        // previous one. With the file gone, readRecord gives an empty list and the comparison
        // fails.
        std::filesystem::remove(m_record);
        const std::string folder = m_folders + "/" + name;
        std::vector<std::string> argv;
        std::string cwd = m_root.path();
        std::map<std::string, std::string> env;
        switch (how) {
        case Launch::kde: {
            const std::string text = readFile(m_actions->kdeServiceMenuPath());
            // Two layers of escaping are undone in order: first the key file's, then the quoting
            // inside Exec. Four backslashes in the file become two after keyFileUnescape, and one
            // inside a quoted argument after desktopExecArgs.
            const std::string exec = keyFileValue(
                text, paste ? "Desktop Action vekadorPaste" : "Desktop Action vekadorCopy", "Exec");
            argv = desktopExecArgs(keyFileUnescape(exec), folder);
            break;
        }
        case Launch::nautilusRelative:
        case Launch::nautilusAbsolute:
        case Launch::cajaRelative:
        case Launch::cajaAbsolute: {
            const bool nautilus =
                how == Launch::nautilusRelative || how == Launch::nautilusAbsolute;
            const bool relative = how == Launch::nautilusRelative || how == Launch::cajaRelative;
            // Local folder views pass names relative to the shown folder, which becomes the
            // working folder; other views pass full paths. PWD is left stale on purpose.
            argv = {nautilus ? m_actions->nautilusScriptPath(paste)
                             : m_actions->cajaScriptPath(paste),
                    relative ? name : folder};
            // The relative name in argv only resolves from here. The absolute launches use the
            // same working folder, so the two differ in the argument alone.
            cwd = m_folders;
            // The variable holds the full path followed by a newline. For the folder "ends in
            // newline\n" the value therefore ends in two newlines, of which only the last is the
            // terminator.
            env = {{nautilus ? "NAUTILUS_SCRIPT_SELECTED_FILE_PATHS"
                             : "CAJA_SCRIPT_SELECTED_FILE_PATHS",
                    folder + "\n"},
                   {"PWD", "/"}};
            break;
        }
        case Launch::nemo: {
            const std::string text = readFile(m_actions->nemoActionPath(paste));
            std::string exec = keyFileUnescape(keyFileValue(text, "Nemo Action", "Exec"));
            // Nemo expands only the first % it finds: ours must be the only one.
            EXPECT_EQ(exec.find('%'), exec.find("%U"));
            // The program path itself contains % characters, so an Exec line that spells it out
            // literally fails these checks. A line with no % at all passes both, as each search
            // gives npos; the test for %U below catches that case.
            EXPECT_EQ(exec.find('%', exec.find('%') + 1), std::string::npos);
            const size_t at = exec.find("%U");
            if (at == std::string::npos)
                return {"no %U in " + exec};
            // The URI is inserted before the split, so characters that fileUri keeps, such as the
            // ' of "it's", can still act as quoting in glibShellSplit.
            exec.replace(at, 2, fileUri(folder));
            argv = glibShellSplit(exec);
            break;
        }
        case Launch::thunar: {
            const std::string xml = readFile(m_actions->thunarActionsPath());
            const std::string command =
                ucaActionField(xml, paste ? "vekador-paste" : "vekador-copy", "command");
            std::string expanded;
            // One pass over the command, so a % inside the inserted folder name is not expanded
            // again. "%%f" yields the text "%f", while "%f" yields the quoted folder.
            for (size_t i = 0; i < command.size(); ++i) {
                if (command[i] == '%' && i + 1 < command.size()) {
                    const char code = command[++i];
                    if (code == 'f')
                        expanded += shellQuote(folder);
                    else if (code == '%')
                        expanded += '%';
                    else
                        return {"unexpected field code in " + command};
                } else {
                    expanded += command[i];
                }
            }
            argv = {"/bin/sh", "-c", expanded};
            break;
        }
        }
        // run uses execv without a PATH search and changes the working folder first, so only an
        // absolute program is accepted. The one-element list returned here cannot equal the three
        // expected arguments, and its text shows up in the failure.
        if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
            return {"no absolute program in the command"};
        EXPECT_EQ(run(argv, cwd, env), 0);
        return readRecord(m_record);
    }

    // Declared first and so destroyed last, after m_actions.
    TempDir m_root;
    std::string m_data, m_config, m_program, m_record, m_folders;
    std::unique_ptr<FileManagerActions> m_actions;
};

TEST_P(LaunchTest, ProgramGetsExactlyTheFolderAndTheVerb) {
    for (const FolderCase& c : kFolders) {
        SCOPED_TRACE(c.label);
        const std::string folder = m_folders + "/" + c.name;
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        for (const bool paste : {false, true}) {
            const std::vector<std::string> expected{m_program, folder, paste ? "paste" : "copy"};
            EXPECT_EQ(launch(GetParam(), paste, c.name), expected) << (paste ? "paste" : "copy");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFileManager, LaunchTest,
                         ::testing::Values(Launch::kde, Launch::nautilusRelative,
                                           Launch::nautilusAbsolute, Launch::nemo,
                                           Launch::cajaRelative, Launch::cajaAbsolute,
                                           Launch::thunar),
                         [](const auto& p) { return std::string(launchName(p.param)); });

} // namespace
