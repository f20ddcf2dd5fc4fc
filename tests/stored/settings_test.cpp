// The settings file: program folder, flags, reading with defaults, writing the keys in order.
#include "stored/project_file.h"
#include "stored/settings.h"
#include "stored/state_folder.h"

#include "platform/file_system.h"
#include "platform/profile.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>

using namespace stored;
using V = std::vector<std::string>;

namespace {

// Checks how the settings record travels between memory and the ini file. programDirOf and
// settingsPathIn derive the paths, readSettings or readSettingsHost fills a Settings with file
// values or defaults, and writeSettings or writeSettingsChanges puts it back. The fixture gives
// each test its own temporary drive, and fault hooks make single file operations fail to show that
// a refused read or write is reported. A caller has to look at the result of a read before using
// the record, since defaults are filled in even when the read was refused.
TEST(ProgramDir, FolderPartAsWindowsGivesIt) {
    // A drive root keeps its backslash ("C:\\"), other folders lose theirs. "C:Vek.exe" has the
    // folder "C:" and gets no backslash when joined, since "C:\\Vek.ini" would be a different
    // place. Only the last extension of the file name is replaced, so "a.b.exe" gives "a.b.ini",
    // and the dot in the folder "p.d" is left alone.
    const struct {
        std::string program;
        std::string dir;
        std::string ini;
    } cases[] = {
        {"C:\\p\\Vekador.exe", "C:\\p", "C:\\p\\Vekador.ini"},
        {"C:\\Vekador.exe", "C:\\", "C:\\Vekador.ini"},
        {"C:\\a\\b\\Vek.exe", "C:\\a\\b", "C:\\a\\b\\Vek.ini"},
        {"C:\\p.d\\Vek", "C:\\p.d", "C:\\p.d\\Vek.ini"},
        {"C:\\p\\a.b.exe", "C:\\p", "C:\\p\\a.b.ini"},
        {"C:Vek.exe", "C:", "C:Vek.ini"},
        {"\\\\server\\share\\Vek.exe", "\\\\server\\share", "\\\\server\\share\\Vek.ini"},
        {"Vek.exe", "", "Vek.ini"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(programDirOf(c.program), c.dir) << c.program;
        EXPECT_EQ(settingsPathIn(programDirOf(c.program), c.program), c.ini) << c.program;
    }
}

struct FlagCase {
    std::string text;
    // The answer when the text is no number. Rows with a readable number set it to the opposite of
    // the expected value, so falling back cannot pass for reading.
    bool fallback;
    bool value;
};

class ParseFlag : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ParseFlag, Reads) {
    EXPECT_EQ(parseFlag(GetParam().text, GetParam().fallback), GetParam().value)
        << "'" << GetParam().text << "'";
}

// Any number other than zero is true, with a sign, leading zeros or a 0x prefix allowed. The whole
// text has to be a number that fits: 0xFFFFFFFF is still read, 0x100000000 is one too many and
// gives the fallback, as does "0x" with no digits behind it.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseFlag,
    ::testing::Values(FlagCase{"1", false, true}, FlagCase{"0", true, false},
                      FlagCase{"2", false, true}, FlagCase{"-1", false, true},
                      FlagCase{"+0", true, false}, FlagCase{"007", false, true},
                      FlagCase{"0x1", false, true}, FlagCase{"0X10", false, true},
                      FlagCase{"0x0", true, false}, FlagCase{"0xFFFFFFFF", false, true},
                      FlagCase{"0x", false, false}, FlagCase{"0x", true, true},
                      FlagCase{"yes", false, false}, FlagCase{"yes", true, true},
                      FlagCase{"", true, true}, FlagCase{"", false, false},
                      FlagCase{"0x1g", true, true}, FlagCase{"1.0", true, true},
                      FlagCase{"99999999999", true, true}, FlagCase{"0x100000000", true, true},
                      FlagCase{"-", true, true}, FlagCase{"x1", true, true}));

class SettingsFile : public ::testing::Test {
  protected:
    // Only the drive is made here. The program folder is left to each test, because some of them
    // need it, or the file in it, to be missing or to be something else.
    void SetUp() override { drives.addDrive('E'); }

    // The lines of the written file that are not empty, and whether every line ends in CR LF.
    V writtenLines() const {
        const std::string text = drives.readFile(Ini);
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A failed check here does not stop the function, so the caller still gets the lines
            // to compare.
            if (text[i] == '\n') {
                EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare LF at " << i;
            }
        }
        // Empty lines are dropped so that the expected lists hold just section headers and keys,
        // whatever spacing separates the sections.
        V out;
        for (const auto& l : splitLines(text))
            if (!l.empty())
                out.push_back(l);
        return out;
    }

    static constexpr const char* ProgramDir = "E:\\prog";
    static constexpr const char* Ini = "E:\\prog\\Vekador.ini";
    testsupport::TempDrives drives;
};

TEST_F(SettingsFile, FirstStartGivesTheDefaults) {
    drives.makeTree("E:\\", {"prog\\"});
    Settings s;
    // Set to true beforehand so that the false values below must come from readSettings and not
    // from a record it left untouched.
    s.explorerenabled = s.autoclose = s.remembersource = true;
    readSettings(s, ProgramDir, Ini);
    EXPECT_EQ(s.programdir, "E:\\prog");
    EXPECT_EQ(s.projectlocation, "E:\\prog");
    EXPECT_EQ(s.defaultdest, "E:\\prog");
    EXPECT_EQ(s.loglocation, "E:\\prog");
    EXPECT_EQ(s.alloweddrive, "All");
    EXPECT_EQ(s.backgroundpicture, "");
    EXPECT_FALSE(s.explorerenabled);
    EXPECT_FALSE(s.autoclose);
    EXPECT_FALSE(s.remembersource);
    EXPECT_EQ(s.website, ""); // "Go to website" then opens the help page
}

// The folder goes in as "E:\\" and has to stay so, in the program folder and in the defaults
// derived from it.
TEST_F(SettingsFile, ProgramInADriveRootKeepsTheBackslash) {
    Settings s;
    readSettings(s, programDirOf("E:\\Vekador.exe"), "E:\\Vekador.ini");
    EXPECT_EQ(s.programdir, "E:\\");
    EXPECT_EQ(s.projectlocation, "E:\\");
}

TEST_F(SettingsFile, ReadsEveryKey) {
    // The flags are written in three ways on purpose: a number above one, a hexadecimal number and
    // a word.
    drives.writeFile(Ini, "[Projects]\r\nLocation=E:\\proj\r\n"
                          "[Destination]\r\nDefault location=F:\\Backup\r\nAllowed drive=F\r\n"
                          "[Reporting]\r\nLog location=E:\\logs\r\n"
                          "[Environment]\r\nPicture big background=E:\\pic.jpg\r\n"
                          "[Explorer]\r\nEnable=2\r\nAutoclose=0x1\r\nRemember source=yes\r\n"
                          "[Help]\r\nWebsite=https://example.net/vek\r\n");
    Settings s;
    // Starts as true, so the false below shows that the default replaces the old content of the
    // record.
    s.remembersource = true;
    readSettings(s, ProgramDir, Ini);
    EXPECT_EQ(s.projectlocation, "E:\\proj");
    EXPECT_EQ(s.defaultdest, "F:\\Backup");
    EXPECT_EQ(s.alloweddrive, "F");
    EXPECT_EQ(s.loglocation, "E:\\logs");
    EXPECT_EQ(s.backgroundpicture, "E:\\pic.jpg");
    EXPECT_TRUE(s.explorerenabled);
    EXPECT_TRUE(s.autoclose);
    EXPECT_FALSE(s.remembersource); // "yes" is no number: the default
    EXPECT_EQ(s.website, "https://example.net/vek");
}

TEST_F(SettingsFile, EmptyValuesAreEmptyTextsNotDefaults) {
    // Three situations in one file: text keys present but empty, a flag present but empty, and
    // "Default location" missing from a section that exists. Only the missing text key gets the
    // program folder; the empty flag is no number and falls back to false.
    drives.writeFile(Ini, "[Projects]\r\nLocation=\r\n[Destination]\r\nAllowed drive=\r\n"
                          "[Explorer]\r\nEnable=\r\n");
    Settings s;
    readSettings(s, ProgramDir, Ini);
    EXPECT_EQ(s.projectlocation, "");
    EXPECT_EQ(s.alloweddrive, "");
    EXPECT_EQ(s.defaultdest, "E:\\prog");
    EXPECT_FALSE(s.explorerenabled);
}

// A value stops at 2047 characters and the rest is dropped: 3000 go in, 2047 come back.
TEST_F(SettingsFile, LongValuesComeBackCut) {
    drives.writeFile(Ini, "[Reporting]\r\nLog location=" + std::string(3000, 'x') + "\r\n");
    Settings s;
    readSettings(s, ProgramDir, Ini);
    EXPECT_EQ(s.loglocation, std::string(2047, 'x'));
}

TEST_F(SettingsFile, FirstCloseWritesEveryKeyInOrder) {
    drives.makeTree("E:\\", {"prog\\"});
    Settings s;
    // Reading first fills the locations with the program folder, which is why "Location" and "Log
    // location" below show E:\\prog although the test never sets them.
    readSettings(s, ProgramDir, Ini);
    s.defaultdest = "F:\\Backup";
    s.explorerenabled = true;
    s.remembersource = true;
    ASSERT_EQ(writeSettings(s, Ini), platform::WinError::Success);
    // The order of sections and of keys within them is part of the check. The two guard limits are
    // not in the list, because writeSettings leaves them out.
    EXPECT_EQ(writtenLines(),
              (V{"[Projects]", "Location=E:\\prog", "[Destination]", "Default Location=F:\\Backup",
                 "Allowed drive=All", "[Reporting]", "Log location=E:\\prog", "[Environment]",
                 "Picture big background=", "[Explorer]", "Enable=1", "Autoclose=0",
                 "Remember source=1", "[Help]", "Website=" + Settings{}.website, "[Cleaning]",
                 "Move removed folders to the trash=1"}));
}

// Two instances of the program on one settings file, each closing with what it has in memory
// (a paste from a file manager leaves a second one open): B closes first, A later. A key only
// one of them changed keeps that change; a key both changed holds the last close's value.
struct TwoInstancesCase {
    const char* name;
    std::optional<bool> enableInA; // the Explorer switch as the instance left it; none: untouched
    std::optional<bool> enableInB;
    // What a third reading finds after both closes. The file starts with Enable=1, so true means
    // that nobody switched it off.
    bool enableAfter;
};

class TwoInstances : public SettingsFile, public ::testing::WithParamInterface<TwoInstancesCase> {};

TEST_P(TwoInstances, KeepEachOthersChanges) {
    const auto& c = GetParam();
    drives.makeTree("E:\\", {"prog\\"});
    drives.writeFile(Ini, "[Explorer]\r\nEnable=1\r\n[Destination]\r\nAllowed drive=E\r\n");
    Settings a;
    Settings b;
    ASSERT_TRUE(readSettings(a, ProgramDir, Ini).ok());
    ASSERT_TRUE(readSettings(b, ProgramDir, Ini).ok());
    // The records as they were read, kept apart from the edited ones. writeSettingsChanges
    // compares the two to find what this instance changed itself, so the copies must be taken
    // before the edits below.
    const Settings knownA = a;
    const Settings knownB = b;
    a.explorerenabled = c.enableInA.value_or(a.explorerenabled);
    b.explorerenabled = c.enableInB.value_or(b.explorerenabled);
    // Each instance changes one location alone, and both change the default destination.
    a.projectlocation = "E:\\fromA";
    b.loglocation = "E:\\fromB";
    a.defaultdest = "F:\\fromA";
    b.defaultdest = "F:\\fromB";
    ASSERT_EQ(writeSettingsChanges(knownB, b, Ini), platform::WinError::Success);
    // A still holds the old log location in memory, but knownA holds the same, so the value B has
    // just written is not overwritten. The default destination differs from knownA, and A's value
    // replaces B's.
    ASSERT_EQ(writeSettingsChanges(knownA, a, Ini), platform::WinError::Success);
    Settings back;
    ASSERT_TRUE(readSettings(back, ProgramDir, Ini).ok());
    EXPECT_EQ(back.explorerenabled, c.enableAfter);
    EXPECT_EQ(back.projectlocation, "E:\\fromA");
    EXPECT_EQ(back.loglocation, "E:\\fromB");
    EXPECT_EQ(back.defaultdest, "F:\\fromA");
    EXPECT_EQ(back.alloweddrive, "E");
}

// In "firstToCloseTurnsItOff" B writes Enable=0, then A closes with true in memory. True is also
// what A had read, so it counts as unchanged and the switch stays off.
INSTANTIATE_TEST_SUITE_P(
    Closes, TwoInstances,
    ::testing::Values(TwoInstancesCase{"neitherChangesIt", std::nullopt, std::nullopt, true},
                      TwoInstancesCase{"firstToCloseTurnsItOff", std::nullopt, false, false},
                      TwoInstancesCase{"lastToCloseTurnsItOff", false, std::nullopt, false},
                      TwoInstancesCase{"bothTurnItOff", false, false, false}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(SettingsFile, AnUnchangedCloseLeavesTheFileAsItIsAndFillsMissingKeys) {
    drives.makeTree("E:\\", {"prog\\"});
    // Holds every key that is written, but in a form writeSettings would not produce: a comment
    // line, blanks around an equals sign, "enable" in lower case. A key rewritten without need
    // would therefore show up in the comparison of the whole text.
    const std::string whole = "; kept\r\n[Projects]\r\nLocation = E:\\p\r\n[Destination]\r\n"
                              "Default location=X:\\d\r\nAllowed drive=E\r\n[Reporting]\r\n"
                              "Log location=E:\\l\r\n[Environment]\r\nPicture big background=\r\n"
                              "[Explorer]\r\nenable=0\r\nAutoclose=0\r\nRemember source=0\r\n"
                              "[Help]\r\nWebsite=\r\n[Cleaning]\r\n"
                              "Move removed folders to the trash=1\r\n";
    drives.writeFile(Ini, whole);
    Settings s;
    ASSERT_TRUE(readSettings(s, ProgramDir, Ini).ok());
    // The same record as known and as current state means no change, and since no key is missing
    // either, the file must stay the same byte for byte.
    ASSERT_EQ(writeSettingsChanges(s, s, Ini), platform::WinError::Success);
    EXPECT_EQ(drives.readFile(Ini), whole);

    // A file without the keys gets them all, as at the first close.
    drives.writeFile(Ini, "[Explorer]\r\nEnable=1\r\n");
    ASSERT_TRUE(readSettings(s, ProgramDir, Ini).ok());
    ASSERT_EQ(writeSettingsChanges(s, s, Ini), platform::WinError::Success);
    // The missing keys of [Explorer] join the section that is already there, and the other
    // sections follow behind it. The order thus differs from that of a file written from nothing.
    EXPECT_EQ(writtenLines(),
              (V{"[Explorer]", "Enable=1", "Autoclose=0", "Remember source=0", "[Projects]",
                 "Location=E:\\prog", "[Destination]", "Default Location=E:\\prog",
                 "Allowed drive=All", "[Reporting]", "Log location=E:\\prog", "[Environment]",
                 "Picture big background=", "[Help]", "Website=" + Settings{}.website, "[Cleaning]",
                 "Move removed folders to the trash=1"}));
}

// The file has "Default location" while writing uses "Default Location". Key names are matched
// without case, so the write replaces the old entry, and either spelling finds the new value.
TEST_F(SettingsFile, DefaultLocationIsOneEntryUnderBothSpellings) {
    drives.writeFile(Ini, "[Destination]\r\nDefault location=X:\\old\r\nAllowed drive=X\r\n");
    Settings s;
    readSettings(s, ProgramDir, Ini);
    EXPECT_EQ(s.defaultdest, "X:\\old");
    s.defaultdest = "Y:\\new";
    ASSERT_EQ(writeSettings(s, Ini), platform::WinError::Success);
    EXPECT_EQ(platform::getPrivateProfileString("Destination", "Default location", "", Ini),
              "Y:\\new");
    EXPECT_EQ(platform::getPrivateProfileString("Destination", "Default Location", "", Ini),
              "Y:\\new");
    // Looking the key up would not reveal a second entry, since a lookup returns a single value.
    // Counting the lines that begin with "Default " does.
    const V lines = writtenLines();
    int entries = 0;
    for (const auto& l : lines)
        if (l.rfind("Default ", 0) == 0)
            ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(SettingsFile, WriteThenReadGivesTheSameRecord) {
    drives.makeTree("E:\\", {"prog\\"});
    Settings s;
    s.projectlocation = "E:\\p";
    // Contains an equals sign with blanks around it, which must not be taken for the end of the
    // key when the line is read back.
    s.defaultdest = "<odd> = value";
    s.alloweddrive = "G";
    s.loglocation = "E:\\l";
    s.backgroundpicture = "E:\\b.bmp";
    s.explorerenabled = false;
    s.autoclose = true;
    s.remembersource = false;
    s.website = "https://example.org/x";
    ASSERT_EQ(writeSettings(s, Ini), platform::WinError::Success);
    Settings back;
    readSettings(back, ProgramDir, Ini);
    EXPECT_EQ(back.projectlocation, s.projectlocation);
    EXPECT_EQ(back.defaultdest, s.defaultdest);
    EXPECT_EQ(back.alloweddrive, s.alloweddrive);
    EXPECT_EQ(back.loglocation, s.loglocation);
    EXPECT_EQ(back.backgroundpicture, s.backgroundpicture);
    EXPECT_EQ(back.explorerenabled, s.explorerenabled);
    EXPECT_EQ(back.autoclose, s.autoclose);
    EXPECT_EQ(back.remembersource, s.remembersource);
    EXPECT_EQ(back.website, s.website);
}

// The cleaning's keys: the trash flag is read and written, the two guard limits only read; a
// limit that is no count keeps its default rather than turn into no limit.
TEST_F(SettingsFile, CleaningKeys) {
    // A limit takes decimal or hexadecimal counts, so 0x10 is 16. Zero is a value of its own and
    // is kept, and a percentage above 100 is not cut down. A negative number, a word, an empty
    // value, a number too large and one with a comma all give the default, 50 or 1000.
    const struct {
        std::string section; // the [Cleaning] lines
        bool trash;
        int percent;
        int files;
    } cases[] = {
        {"", true, 50, 1000},
        {"Move removed folders to the trash=0\r\nGuard percent=20\r\nGuard files=0x10\r\n", false,
         20, 16},
        {"move REMOVED folders to the trash=2\r\nguard percent=0\r\nGUARD FILES=5\r\n", true, 0, 5},
        {"Move removed folders to the trash=no\r\nGuard percent=-5\r\nGuard files=many\r\n", true,
         50, 1000},
        {"Guard percent=\r\nGuard files=99999999999\r\n", true, 50, 1000},
        {"Guard percent=150\r\nGuard files=1,000\r\n", true, 150, 1000},
    };
    for (const auto& c : cases) {
        drives.writeFile(Ini, "[Cleaning]\r\n" + c.section);
        Settings s;
        // Starts as the opposite of the expected value, so a flag that readSettings does not set
        // fails the check.
        s.movetotrash = !c.trash;
        readSettings(s, ProgramDir, Ini);
        EXPECT_EQ(s.movetotrash, c.trash) << c.section;
        EXPECT_EQ(s.guardpercent, c.percent) << c.section;
        EXPECT_EQ(s.guardfiles, c.files) << c.section;
    }
    // Written back, the flag keeps its value; the limits the user set stay in the file.
    drives.writeFile(Ini, "[Cleaning]\r\nGuard percent=30\r\n");
    Settings s;
    readSettings(s, ProgramDir, Ini);
    s.movetotrash = false;
    ASSERT_EQ(writeSettings(s, Ini), platform::WinError::Success);
    Settings back;
    readSettings(back, ProgramDir, Ini);
    EXPECT_FALSE(back.movetotrash);
    EXPECT_EQ(back.guardpercent, 30);
    // The fallback "none" comes back only if the key is absent, which shows that writing did not
    // put the default limit into the file.
    EXPECT_EQ(platform::getPrivateProfileString("Cleaning", "Guard files", "none", Ini), "none");
}

TEST_F(SettingsFile, KeepsOtherKeysOfTheFile) {
    // One foreign section, and one foreign key inside a section that writeSettings fills itself:
    // both have to survive.
    drives.writeFile(Ini, "[Drives]\r\nF=/mnt/x\r\n[Explorer]\r\nEnable=1\r\nExtra=kept\r\n");
    Settings s;
    readSettings(s, ProgramDir, Ini);
    ASSERT_EQ(writeSettings(s, Ini), platform::WinError::Success);
    EXPECT_EQ(platform::getPrivateProfileString("Drives", "F", "", Ini), "/mnt/x");
    EXPECT_EQ(platform::getPrivateProfileString("Explorer", "Extra", "", Ini), "kept");
}

// The keys go into the file in one replacement: a refused write leaves every old value, never a
// mix of old and new keys.
TEST_F(SettingsFile, AllKeysGoInOneReplacementOrNoneDoes) {
    const std::string before = "[Projects]\r\nLocation=old\r\n[Explorer]\r\nEnable=0\r\n";
    drives.writeFile(Ini, before);
    const std::string host = drives.host(Ini);
    int replacements = 0;
    bool refuse = true;
    // The hook is asked about file operations and lets one go ahead by answering Success. Only a
    // rename reported for the settings file itself is counted or refused, so other steps of the
    // write are not disturbed.
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        if (op != platform::FsOp::Rename || path != host)
            return platform::WinError::Success;
        ++replacements;
        return refuse ? platform::WinError::DiskFull : platform::WinError::Success;
    });
    Settings s;
    s.projectlocation = "new";
    s.defaultdest = "D:\\d";
    s.alloweddrive = "All";
    s.loglocation = "E:\\log";
    s.explorerenabled = true;
    EXPECT_NE(writeSettings(s, Ini), platform::WinError::Success);
    // Compares the whole text, so a single new key among the old ones would be noticed.
    EXPECT_EQ(drives.readFile(Ini), before);

    refuse = false;
    replacements = 0;
    EXPECT_EQ(writeSettings(s, Ini), platform::WinError::Success);
    // The hook refers to local variables of this test and must be removed before they go out of
    // scope.
    platform::setFaultHook({});
    // One rename for all the keys together; writing key by key would count one for each.
    EXPECT_EQ(replacements, 1);
    Settings back;
    readSettings(back, ProgramDir, Ini);
    EXPECT_EQ(back.projectlocation, "new");
    EXPECT_EQ(back.loglocation, "E:\\log");
    EXPECT_TRUE(back.explorerenabled);
}

// A settings file on no drive is read by its host path, every section of it.
TEST_F(SettingsFile, ReadByHostPathOffEveryDrive) {
    // A path of the host system that lies in the temporary folder but on none of its drives, so no
    // drive path leads to it.
    const std::string hostIni = drives.base() + "/elsewhere.ini";
    std::ofstream(hostIni, std::ios::binary)
        << "[Destination]\r\nAllowed drive=S\r\nDefault location=E:\\b\r\n[Reporting]\r\n"
           "Log location=E:\\log\r\n[Explorer]\r\nAutoclose=1\r\n";
    Settings s;
    readSettingsHost(s, ProgramDir, hostIni);
    EXPECT_EQ(s.alloweddrive, "S");
    EXPECT_EQ(s.defaultdest, "E:\\b");
    EXPECT_EQ(s.loglocation, "E:\\log");
    // The file has no [Projects] section, so the default still comes from the program folder
    // handed in, not from the folder of the file.
    EXPECT_EQ(s.projectlocation, "E:\\prog");
    EXPECT_TRUE(s.autoclose);
}

// A pipe in place of the settings file is refused at once instead of waited on.
TEST_F(SettingsFile, APipeIsRefusedWithoutWaiting) {
    const std::string pipeHost = drives.host(Ini);
    // mkfifo does not create parent folders, so the program folder has to exist first.
    std::filesystem::create_directories(std::filesystem::path(pipeHost).parent_path());
    ASSERT_EQ(mkfifo(pipeHost.c_str(), 0666), 0);
    Settings s;
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a reading that simply opened it would hang the test.
    const SettingsRead byDrive = readSettings(s, ProgramDir, Ini);
    EXPECT_FALSE(byDrive.ok());
    EXPECT_EQ(byDrive.kind, platform::HostKind::Fifo);
    // The record holds the default although nothing was read. "All" therefore says nothing about
    // the file unless ok() is true.
    EXPECT_EQ(s.alloweddrive, "All");
    EXPECT_FALSE(readSettingsHost(s, ProgramDir, pipeHost).ok());
    EXPECT_EQ(s.alloweddrive, "All");
    EXPECT_TRUE(platform::readProfileSectionHost(pipeHost, "Drives").empty());
    EXPECT_NE(writeSettings(s, Ini), platform::WinError::Success);
}

TEST_F(SettingsFile, MissingFolderRefusesTheFirstWrite) {
    Settings s;
    EXPECT_NE(writeSettings(s, "E:\\nofolder\\Vekador.ini"), platform::WinError::Success);
    // The refused write must not leave a newly made folder behind.
    EXPECT_FALSE(platform::folderExists("E:\\nofolder"));
}

// Every reading of the settings file fails in turn: each is a refusal, never a default in
// place of a value the file holds (an "Allowed drive" dropped would let a run write anywhere).
TEST_F(SettingsFile, EveryFailedReadIsARefusal) {
    const std::string text =
        "[Destination]\r\nAllowed drive=f\r\n[Reporting]\r\nLog location=E:\\log\r\n";
    drives.writeFile(Ini, text);
    const std::string hostIni = drives.host(Ini);
    for (const bool byHost : {false, true}) {
        int reads = 0;
        // The counter is raised before it is compared and so is never 0; with this value no
        // reading fails.
        int failAt = 0; // 0: count only
        platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
            if (op != platform::FsOp::OpenRead || path != hostIni)
                return platform::WinError::Success;
            return ++reads == failAt ? platform::WinError::IoDevice : platform::WinError::Success;
        });
        // Both ways of reading go through the same checks. They open the same host file, which is
        // the path the hook watches.
        auto read = [&](Settings& s) {
            return byHost ? readSettingsHost(s, ProgramDir, hostIni)
                          : readSettings(s, ProgramDir, Ini);
        };
        // A pass without faults counts how often the file is opened. The loop below then fails
        // each opening once: with two of them, the first pass fails opening 1 and the second lets
        // that through and fails opening 2.
        Settings clean;
        ASSERT_TRUE(read(clean).ok());
        EXPECT_EQ(clean.alloweddrive, "f");
        const int all = reads;
        ASSERT_GE(all, 1);
        for (failAt = 1; failAt <= all; ++failAt) {
            // Counting restarts for each pass, otherwise failAt would not mean the same opening
            // again.
            reads = 0;
            Settings s;
            const SettingsRead r = read(s);
            EXPECT_FALSE(r.ok()) << "read " << failAt << " of " << all << (byHost ? " (host)" : "");
            EXPECT_EQ(r.error, platform::WinError::IoDevice);
        }
        platform::setFaultHook({});
    }
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the message and leaves the reason in the brackets open.
    EXPECT_EQ(settingsReadErrorText("E:\\Vekador.ini", platform::WinError::IoDevice)
                  .rfind("Unable to read the settings file E:\\Vekador.ini (", 0),
              0u);
}

// Something other than a file in place of the settings file is named for what it is, by both
// readings; a file that fails to read gives the system's reason.
TEST_F(SettingsFile, WhatStandsInPlaceOfTheFileIsNamed) {
    const std::string hostIni = drives.host(Ini);
    // Makes a folder under the very name of the settings file, not only the folders above it.
    std::filesystem::create_directories(hostIni);
    Settings s;
    const SettingsRead byDrive = readSettings(s, ProgramDir, Ini);
    const SettingsRead byHost = readSettingsHost(s, ProgramDir, hostIni);
    ASSERT_FALSE(byDrive.ok());
    ASSERT_FALSE(byHost.ok());
    EXPECT_EQ(byDrive.kind, platform::HostKind::Folder);
    EXPECT_EQ(byHost.kind, platform::HostKind::Folder);

    // Every row passes the same error, yet only the File row shows its text. For the other kinds,
    // what stands there takes the place of the system's reason.
    const struct {
        platform::HostKind kind;
        std::string says;
    } cases[] = {
        {platform::HostKind::Folder, "(it is a folder, not a file)!"},
        {platform::HostKind::Fifo, "(it is a named pipe (FIFO), not a file)!"},
        {platform::HostKind::Socket, "(it is a socket, not a file)!"},
        {platform::HostKind::Device, "(it is a device, not a file)!"},
        {platform::HostKind::File,
         "(" + platform::winErrorText(platform::WinError::IoDevice) + ")!"},
    };
    for (const auto& c : cases) {
        const std::string text =
            settingsReadErrorText("E:\\Vekador.ini", platform::WinError::IoDevice, c.kind);
        EXPECT_EQ(text, "Unable to read the settings file E:\\Vekador.ini " + c.says);
    }
    EXPECT_EQ(platform::hostKindOf("/dev/null"), platform::HostKind::Device);
    // hostIni is a folder at this point, so this asks for an entry in it that does not exist.
    EXPECT_EQ(platform::hostKindOf(hostIni + "/none"), platform::HostKind::Missing);
}

} // namespace
