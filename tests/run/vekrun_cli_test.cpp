// vekrun as a command-line tool: its parser, its exit statuses, the stop signals and an output
// that nobody reads.
#include "command_output.h"
#include "test_support/temp_drives.h"
#include "vekrun_child.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::VekrunChild;

namespace {

// Runs vekrun as a separate process on temporary drives and checks its exit status, its two output
// streams, its log and what it leaves on disk. The fixture sets up three drives and a settings
// file that maps them, and its helpers write project files to drive L and read the log back from
// there. A test typically writes a project, starts a child on it and calls finish(), which drains
// both pipes and waits for the exit, before it looks at the disk or at the complete output.
// Parameterized classes derived from the fixture run one body over a table of cases. Where both
// outputs must share one stream, or a private mount is needed, the run goes through a shell
// command instead.
class VekrunCli : public ::testing::Test {
  protected:
    testsupport::TempDrives drives;
    // Host path of the settings file. It takes effect where a test passes it with --ini.
    std::string ini;

    void SetUp() override {
        for (char letter : {'S', 'E', 'L'})
            drives.addDrive(letter);
        drives.makeTree("S:\\", {"data\\a\\b\\", "data\\c\\", "f.txt"});
        ini = drives.base() + "/vek.ini";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a child reads it. Q: is left unmapped on purpose for the cases that name a drive
        // without a mapping.
        std::ofstream(ini) << "[Drives]\r\nS=" << drives.hostRoot('S')
                           << "\r\nE=" << drives.hostRoot('E') << "\r\nL=" << drives.hostRoot('L')
                           << "\r\n[Reporting]\r\nLog location=L:\r\n[Destination]\r\nAllowed "
                              "drive=All\r\n";
    }
    // Answers the host path, ready for the command line. A second call with the same name replaces
    // the earlier text, so a test that needs two projects at once must give them different names.
    std::string project(const std::string& text, const std::string& name = "p.vek") {
        const std::string path = drives.hostRoot('L') + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    std::string dataProject() {
        return project("vekproject=ok\r\ndestdrive=e:\r\ndestkind=HD\r\nitem1=S:\\data\r\n");
    }
    // A log that does not exist reads as an empty string, so a search for expected text fails the
    // test in the normal way.
    std::string log() const {
        std::ifstream in(drives.hostRoot('L') + "/Veklogtmp.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(VekrunCli, HelpAndVersionPrintToStandardOutput) {
    VekrunChild help({"--help"});
    EXPECT_EQ(help.finish(), 0);
    for (const char* option : {"--ini", "--volume", "--no-log", "--answer", "--dry-run",
                               "--no-trash", "--no-read-ahead", "--read-ahead", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
    // Searching backwards from position 0 can match nowhere but at the start, so this asks whether
    // the text begins with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: vekrun ", 0), 0u) << help.out;
    EXPECT_TRUE(help.err.empty()) << help.err;

    VekrunChild version({"--version"});
    EXPECT_EQ(version.finish(), 0);
    EXPECT_EQ(version.out, "vekrun " VEK_VERSION "\n");
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits or underscores.
struct BadCase {
    const char* name;
    std::vector<std::string> args; // "P" stands for a good project file
};

class VekrunBadArguments : public VekrunCli, public ::testing::WithParamInterface<BadCase> {};

TEST_P(VekrunBadArguments, ExitTwoWithAShortMessage) {
    const std::string p = dataProject();
    std::vector<std::string> args;
    // The project's path is not known until SetUp has made the drives, so the static table holds
    // "P" and the real path is put in here.
    for (const auto& a : GetParam().args)
        args.push_back(a == "P" ? p : a);
    VekrunChild child(args);
    EXPECT_EQ(child.finish(), 2);
    EXPECT_TRUE(child.out.empty()) << child.out;
    EXPECT_NE(child.err.find("vekrun: "), std::string::npos) << child.err;
    // The limit is on the whole of standard error, not on one line of it.
    EXPECT_LT(child.err.size(), 200u) << child.err;
    EXPECT_TRUE(drives.listTree("E:\\").empty());
}

// Both ways to give a value are covered: "--volume=loud" in one argument, "--answer maybe" in two.
// In missingValue the option comes last so that nothing follows it to be taken as its value, and
// "--" makes the empty string a project name.
INSTANTIATE_TEST_SUITE_P(Cases, VekrunBadArguments,
                         ::testing::Values(BadCase{"noProject", {}},
                                           BadCase{"twoProjects", {"P", "P"}},
                                           BadCase{"unknownOption", {"--fast", "P"}},
                                           BadCase{"volumeValue", {"--volume=loud", "P"}},
                                           BadCase{"answerValue", {"--answer", "maybe", "P"}},
                                           BadCase{"missingValue", {"P", "--ini"}},
                                           BadCase{"readAheadWord", {"--read-ahead", "all", "P"}},
                                           BadCase{"readAheadTooMany", {"--read-ahead=65", "P"}},
                                           BadCase{"emptyProject", {"--", ""}}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(VekrunCli, ReadAheadOnOrOffReportsTheSame) {
    const std::string p = dataProject();
    VekrunChild on({"--ini", ini, "--volume", "extended", "--no-log", "--read-ahead", "4", p});
    EXPECT_EQ(on.finish(), 0) << on.err;
    // The second run must start from the same empty destination; with the first run's folders
    // still there it would have nothing to create and its report would differ.
    fs::remove_all(drives.hostRoot('E') + "/VEKcopy_drive_S");
    VekrunChild off({"--ini", ini, "--volume", "extended", "--no-log", "--no-read-ahead", p});
    EXPECT_EQ(off.finish(), 0) << off.err;
    // Drops the lines that hold a time, which differ from run to run. The newline stays with its
    // line and a last line without one is kept: "a\nb" is cut into "a\n" and "b".
    auto withoutTimes = [](const std::string& out) {
        std::string kept;
        std::size_t at = 0;
        while (at < out.size()) {
            std::size_t end = out.find('\n', at);
            end = end == std::string::npos ? out.size() : end + 1;
            const std::string line = out.substr(at, end - at);
            if (line.find(" time: ") == std::string::npos)
                kept += line;
            at = end;
        }
        return kept;
    };
    EXPECT_EQ(withoutTimes(on.out), withoutTimes(off.out));
    // Makes sure the equal reports do list created folders, so that two empty outputs cannot pass.
    EXPECT_NE(on.out.find("created in"), std::string::npos) << on.out;
}

TEST_F(VekrunCli, OptionValuesWithEqualsAndProjectsAfterDoubleDash) {
    const std::string p =
        project("vekproject=ok\r\ndestdrive=e:\r\ndestkind=HD\r\nitem1=S:\\data\r\n", "-odd.vek");
    VekrunChild child({"--ini=" + ini, "--volume=extended", "--answer=no", "--no-log", "--", p});
    EXPECT_EQ(child.finish(), 0) << child.err;
    EXPECT_NE(child.out.find("getting into dir"), std::string::npos) << child.out;
    EXPECT_TRUE(fs::is_directory(drives.hostRoot('E') + "/VEKcopy_drive_S/data/a/b"));
    // The settings file puts the log on L:, so its absence shows that --no-log was obeyed.
    EXPECT_FALSE(fs::exists(drives.hostRoot('L') + "/Veklogtmp.txt"));
}

// ---- exit statuses ---------------------------------------------------------------------------

struct StatusCase {
    const char* name;
    // Each line brings its own line ending, as the text is appended directly to the header.
    const char* items; // project lines after the header
    // Written with its colon. An empty string leaves the destdrive line in the project without a
    // value.
    const char* destdrive;
    bool logIsAFolder; // the log cannot be made: the question is answered No
    int status;
};

class VekrunStatus : public VekrunCli, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(VekrunStatus, TellsTheCasesApart) {
    const StatusCase& c = GetParam();
    // A folder with the log's name cannot be opened for writing even by root, whom file
    // permissions would not stop.
    if (c.logIsAFolder)
        fs::create_directory(drives.hostRoot('L') + "/Veklogtmp.txt");
    const std::string p = project(std::string("vekproject=ok\r\ndestdrive=") + c.destdrive +
                                  "\r\ndestkind=HD\r\n" + c.items);
    VekrunChild child({"--ini", ini, p});
    EXPECT_EQ(child.finish(), c.status) << child.out << child.err;
}

// Status 0 is a finished run, 1 a run refused for its source or destination, and 4 one that ended
// early. In destinationInsideSource the item is the whole of S: and the destination is S: too, so
// the copy would lie within its own source.
INSTANTIATE_TEST_SUITE_P(
    Cases, VekrunStatus,
    ::testing::Values(StatusCase{"completed", "item1=S:\\data\r\n", "e:", false, 0},
                      StatusCase{"sourceMissing", "item1=S:\\nope\r\n", "e:", false, 1},
                      StatusCase{"noDestination", "item1=S:\\data\r\n", "", false, 1},
                      StatusCase{"destinationInsideSource", "item1=S:\\\r\n", "s:", false, 1},
                      StatusCase{"fileItemEndsEarly", "item1=S:\\f.txt\r\n", "e:", false, 4},
                      StatusCase{"destinationDriveNotMapped", "item1=S:\\data\r\n", "q:", false, 1},
                      StatusCase{"noAnswerEndsEarly", "item1=S:\\data\r\n", "e:", true, 4}),
    [](const auto& tp) { return std::string(tp.param.name); });

// What vekrun says where the README says it: each case with its exit status and its words on
// standard error, and nothing made where the run is refused.
TEST_F(VekrunCli, RefusalsSayWhatIsWrongWithTheirStatus) {
    const std::string missingIni = drives.base() + "/nonexistent.ini";
    const std::string folderProject = drives.hostRoot('L') + "/a-folder.vek";
    fs::create_directory(folderProject);
    // Needs its own name: dataProject() in the table below writes p.vek and would replace this
    // text.
    const std::string unmapped =
        project("vekproject=ok\r\ndestdrive=q:\r\ndestkind=HD\r\nitem1=S:\\data\r\n", "q.vek");
    const struct {
        const char* label;
        std::vector<std::string> args;
        int status;
        std::string said;
    } cases[] = {
        {"missing --ini",
         {"--ini", missingIni, dataProject()},
         2,
         "Error: The settings file " + missingIni + " cannot be read: No such file or directory."},
        {"project is a folder",
         {"--ini", ini, folderProject},
         2,
         " is a folder, not a project file"},
        {"destination drive not mapped",
         {"--ini", ini, unmapped},
         1,
         "Error: FATAL ERROR: The destination drive Q: does not exist!"},
    };
    for (const auto& c : cases) {
        VekrunChild child(c.args);
        EXPECT_EQ(child.finish(), c.status) << c.label << "\n" << child.out << child.err;
        // The words are looked for anywhere in the error output, so a case may leave out what
        // comes before them, as the folder case does with the path.
        EXPECT_NE(child.err.find(c.said), std::string::npos) << c.label << "\n" << child.err;
    }
    EXPECT_EQ(drives.listTree("E:\\"), std::vector<std::string>{}) << "nothing was made";
}

// A missing source is told once where both outputs go to one place; split apart, the report
// and the error output each have it.
TEST_F(VekrunCli, AMissingSourceIsToldOnce) {
    const std::string p =
        project("vekproject=ok\r\ndestdrive=e:\r\ndestkind=HD\r\nitem1=S:\\nope\r\n");
    const std::string line = "ERROR: S:\\nope does not exist! Please check.";
    const auto count = [&line](const std::string& text) {
        std::size_t n = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    };
    // The shell's 2>&1 gives the program one and the same pipe for both outputs, which
    // VekrunChild, with its two pipes, cannot do.
    const auto both = runtest::commandOutput("'" + std::string(VEKRUN_PATH) + "' --no-log --ini '" +
                                             ini + "' '" + p + "' 2>&1");
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(count(both.out), 1u) << both.out;

    VekrunChild child({"--no-log", "--ini", ini, p});
    EXPECT_EQ(child.finish(), 1);
    EXPECT_EQ(count(child.out), 1u);
    EXPECT_EQ(count(child.err), 1u);
}

// ---- the stop signals --------------------------------------------------------------------------

class VekrunSignal : public VekrunCli, public ::testing::WithParamInterface<int> {};

// The test hook (in a build with the hooks) holds the run at its first folder until a stop
// signal comes: the signal is sent to our child, by its pid, while it waits. The lines so far
// have reached the pipe by then.
TEST_P(VekrunSignal, StopsTheRunWithItsSummary) {
    VekrunChild child({"--ini", ini, dataProject()}, VekrunChild::Out::Pipe,
                      {"VEKRUN_TEST_PAUSE=1"}, VEKRUN_HOOKED_PATH);
    // Waiting for this line rules out a signal that arrives before the run has reached its pause.
    // Without it the rest has no meaning, hence the assertion that ends the test.
    ASSERT_TRUE(child.waitOnError("vekrun: paused\n")) << child.err;
    EXPECT_TRUE(child.waitOnOutput("WORKING ON ITEM S:\\data FROM VEK-PROJECT...\n")) << child.out;
    ASSERT_EQ(kill(child.pid(), GetParam()), 0);
    // finish() answers -1 for a child that a signal killed, so 5 shows that vekrun caught the
    // signal and exited by itself.
    EXPECT_EQ(child.finish(), 5) << child.out << child.err;
    for (const std::string& text : {child.out, log()}) {
        const auto stop =
            text.find("Emergency stop executed by user... project not completely finished!!");
        ASSERT_NE(stop, std::string::npos) << text;
        // The search starts at the stop message, so the summary has to come after it.
        EXPECT_NE(text.find("Elapsed time: ", stop), std::string::npos) << text;
    }
    EXPECT_FALSE(fs::exists(drives.hostRoot('E') + "/VEKcopy_drive_S/data/a"));
}

// The signal's description serves as the test name, for example "Terminated" for SIGTERM; these
// three are single words, as a test name may hold no spaces.
INSTANTIATE_TEST_SUITE_P(Signals, VekrunSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& tp) { return std::string(strsignal(tp.param)); });

// The installed program has no test hooks: the pause variable changes nothing.
TEST_F(VekrunCli, TheInstalledProgramIgnoresTheTestPause) {
    VekrunChild child({"--ini", ini, dataProject()}, VekrunChild::Out::Pipe,
                      {"VEKRUN_TEST_PAUSE=1"});
    // A run that did pause would be killed at the child's deadline and give -1 here.
    EXPECT_EQ(child.finish(), 0) << child.out << child.err;
    EXPECT_EQ(child.err.find("paused"), std::string::npos) << child.err;
}

// ---- an output nobody reads ----------------------------------------------------------------

TEST_F(VekrunCli, ClosedOutputKeepsTheRunAndItsLogGoing) {
    // The child starts with the default handling of SIGPIPE, so a program that did nothing about
    // it would die at its first write to this pipe and finish() would answer -1.
    VekrunChild child({"--ini", ini, "--volume", "extended", dataProject()},
                      VekrunChild::Out::Closed);
    EXPECT_EQ(child.finish(), 0) << child.err;
    EXPECT_TRUE(child.err.empty()) << child.err;
    EXPECT_EQ(drives.listTree("E:\\VEKcopy_drive_S\\data"),
              (std::vector<std::string>{"a\\", "a\\b\\", "c\\"}));
    EXPECT_NE(log().find("Elapsed time: "), std::string::npos) << log();
}

// ---- the dry run -----------------------------------------------------------------------------

// The lines of a report that name a folder made or removed, a dry run's put in a real run's
// words; and the count line.
std::vector<std::string> foldersNamed(const std::string& report) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last newline is not looked at. The lines keep their order, so comparing two
    // results compares the order as well.
    for (std::size_t end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = report.substr(start, end - start);
        // 21 is the length of the phrase with both its outer spaces: "dir X would be created in Y"
        // becomes "dir X created in Y".
        if (const auto at = line.find(" would be created in "); at != std::string::npos)
            line.replace(at, 21, " created in ");
        // The counts after "with" are cut off, since the real run's line is expected to end at
        // "removed".
        if (const auto at = line.find(" would be removed, with "); at != std::string::npos)
            line = line.substr(0, at) + " removed";
        if (const auto at = line.find(" would be moved to the trash, with ");
            at != std::string::npos)
            line = line.substr(0, at) + " moved to the trash";
        if (line.rfind("dir ", 0) == 0 || line.ends_with(" removed") ||
            line.ends_with(" moved to the trash") || line.rfind("Folders copied", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

class VekrunDryRun : public VekrunCli, public ::testing::WithParamInterface<bool> {};

// The dry run names the folders that the real run then makes and removes (the guard's question
// answered Yes), the same count line and exit status, and changes nothing on disk, the log
// included. Parameter: whether the destination holds a mirror already (with a folder of the
// user's to go, to the trash) or nothing yet.
TEST_P(VekrunDryRun, NamesWhatTheRunThenDoesAndChangesNothing) {
    drives.makeTree("S:\\", {"data\\d\\e\\"});
    // The numbers expected below come from this tree. The folder old holds one folder, x, and two
    // files of 2 and 5 bytes ("hi" and "hello"), 7 in all. As c is there already, four folders are
    // left to create: a, a\b, d and d\e. The file keep.txt lies in a folder that the source has
    // too, so it is not counted.
    if (GetParam())
        drives.makeTree("E:\\VEKcopy_drive_S\\data\\",
                        {"old\\x\\f2=hi", "old\\f1=hello", "c\\keep.txt=mine"});
    const std::string p = dataProject();
    // Both lists are taken after the project file is written, because that file lies on L: itself.
    const auto destBefore = drives.listTree("E:\\");
    const auto logBefore = drives.listTree("L:\\");

    VekrunChild dry({"--ini", ini, "--dry-run", p});
    const int dryStatus = dry.finish();
    EXPECT_EQ(drives.listTree("E:\\"), destBefore);
    EXPECT_EQ(drives.listTree("L:\\"), logBefore);
    EXPECT_EQ(dry.out.rfind(
                  "PREVIEW: nothing is created or removed, and the run log is not written\n", 0),
              0u)
        << dry.out;
    EXPECT_TRUE(dry.err.empty()) << dry.err; // a preview asks nothing
    EXPECT_NE(dry.out.find("Elapsed time: "), std::string::npos) << dry.out;
    if (GetParam())
        EXPECT_NE(dry.out.find("e:\\VEKcopy_drive_S\\data\\old would be moved to the trash, with "
                               "1 folder and 2 files of 7 bytes in it\n"),
                  std::string::npos)
            << dry.out;
    // The folder old is the one folder removed; x, below it, is counted separately as the folder
    // in it.
    if (GetParam())
        EXPECT_NE(dry.out.find("Preview: 4 folders would be created; 1 folder would be removed (1 "
                               "of them moved to the trash), with 1 folder and 2 files of 7 bytes "
                               "in them.\n"),
                  std::string::npos)
            << dry.out;
    else
        EXPECT_NE(dry.out.find("Directory e:\\VEKcopy_drive_S\\data would be created\n"),
                  std::string::npos)
            << dry.out;

    // Starts from the disk the preview left, with the same project, so the two reports can be
    // compared line by line.
    VekrunChild real({"--ini", ini, "--answer", "yes", p});
    EXPECT_EQ(real.finish(), dryStatus) << real.err;
    EXPECT_EQ(dryStatus, 0);
    EXPECT_EQ(foldersNamed(dry.out), foldersNamed(real.out)) << dry.out << real.out;
    // Keeps the comparison above from passing on two empty or nearly empty lists.
    EXPECT_GE(foldersNamed(real.out).size(), 4u) << real.out;
    EXPECT_TRUE(fs::is_directory(drives.hostRoot('E') + "/VEKcopy_drive_S/data/d/e"));
}

INSTANTIATE_TEST_SUITE_P(Destinations, VekrunDryRun, ::testing::Bool(),
                         [](const auto& tp) { return tp.param ? "mirrorThere" : "nothingThere"; });

// A dry run on a fresh home writes nothing there: no drive-letter store, no lock, no log. A
// volume is mounted at /mnt (in a private mount namespace) so that there is a letter to keep;
// the real run afterwards shows that it is kept then.
TEST_F(VekrunCli, ADryRunWritesNothingInAFreshHome) {
    // The command appended to this becomes "$0" and its arguments "$@" of the inner shell. The &&
    // keeps it from running if the mount fails, exec makes its exit status that of the whole
    // command, and the mount goes away with the namespace.
    const std::string withVolume =
        "unshare -m sh -c 'mount -t tmpfs vekvolume /mnt && exec \"$0\" \"$@\"' ";
    // Tries the same wrapper with a harmless command first, so a machine that does not allow the
    // mount skips the test and does not fail it.
    if (runtest::commandOutput(withVolume + "echo ok").out != "ok\n")
        GTEST_SKIP() << "SKIPPED: no private mount namespace (unshare -m) on this machine";
    const std::string p = dataProject();
    const auto logBefore = drives.listTree("L:\\");
    // The dry run goes first, as the real one writes its log to L: and would spoil the comparison.
    // Each has a home of its own, so neither sees what the other wrote.
    for (const bool dry : {true, false}) {
        const std::string home = drives.base() + (dry ? "/home-dry" : "/home-real");
        fs::create_directories(home);
        const auto r = runtest::commandOutput("HOME=" + home + " XDG_CONFIG_HOME=" + home +
                                              "/.config " + withVolume + VEKRUN_PATH + " --ini " +
                                              ini + (dry ? " --dry-run " : " ") + p + " 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        // Folders are listed as well as files, so even an empty settings folder would count as
        // written.
        std::vector<std::string> written;
        for (const auto& e : fs::recursive_directory_iterator(home))
            written.push_back(e.path().lexically_relative(home).string());
        if (dry) {
            // The message is evaluated on failure alone, when the list has a first element to
            // show.
            EXPECT_TRUE(written.empty()) << written.front();
            EXPECT_EQ(drives.listTree("L:\\"), logBefore);
        } else {
            // The counterpart to the dry run: the same setup does give vekrun something to store,
            // so the empty home before was the option's doing.
            EXPECT_TRUE(fs::exists(home + "/.config/vekador/drive_letters.txt")) << r.out;
        }
    }
}

} // namespace
