// Options > Drives...: which letters are in use, the rules for adding, changing and removing a
// mapping, and the dialog that writes them to the [Drives] section at once.
#include "app/drives_dialog.h"
#include "platform/drive_map.h"
#include "platform/host_files.h"
#include "test_support/scripted_dialogs.h"
#include "test_support/temp_drives.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using app::DriveInUse;

// C: (the host root), D: and E: mapped, F: a mounted volume labelled BACKUP.
std::vector<DriveInUse> inUse() {
    return app::drivesInUse({{'E', "/srv/e"}, {'D', "/srv/d"}}, {{'F', "/media/me/BACKUP"}},
                            [](char letter) { return letter == 'F' ? "BACKUP" : ""; });
}

char kindAt(const std::string& path) {
    if (path == "/srv/new" || path == "/srv/e2" || path == "/")
        return 'd';
    if (path == "/srv/file.txt")
        return 'f';
    return 'n';
}

TEST(DrivesInUse, ListsRootMappingsAndVolumesInLetterOrder) {
    const auto used = inUse();
    ASSERT_EQ(used.size(), 4u);
    const char letters[] = {'C', 'D', 'E', 'F'};
    for (std::size_t i = 0; i < used.size(); ++i)
        EXPECT_EQ(used[i].letter, letters[i]);
    EXPECT_EQ(used[0].kind, DriveInUse::Kind::HostRoot);
    EXPECT_EQ(used[0].folder, "/");
    EXPECT_EQ(used[2].kind, DriveInUse::Kind::Mapping);
    EXPECT_EQ(used[2].folder, "/srv/e");
    EXPECT_EQ(used[3].kind, DriveInUse::Kind::Volume);
    EXPECT_EQ(used[3].label, "BACKUP");
    EXPECT_EQ(used[3].folder, "/media/me/BACKUP");

    // A mapping of C takes the host root's place.
    const auto mappedC = app::drivesInUse({{'C', "/srv/c"}}, {}, {});
    ASSERT_EQ(mappedC.size(), 1u);
    EXPECT_EQ(mappedC[0].kind, DriveInUse::Kind::Mapping);
    EXPECT_EQ(mappedC[0].folder, "/srv/c");
}

struct RuleCase {
    const char* label;
    char letter;
    const char* folder;
    bool adding;
    const char* refusal; // the start of the message; empty: accepted
};

class MappingRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(MappingRules, RefuseWithAClearMessage) {
    const RuleCase& c = GetParam();
    const auto refused = app::mappingRefusal(c.letter, c.folder, c.adding, inUse(), 'D', kindAt);
    if (std::string(c.refusal).empty()) {
        EXPECT_EQ(refused, std::nullopt);
        return;
    }
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->substr(0, std::string(c.refusal).size()), c.refusal) << *refused;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MappingRules,
    ::testing::Values(
        RuleCase{"addFree", 'G', "/srv/new", true, ""},
        RuleCase{"addFreeLowerCase", 'g', "/srv/new", true, ""},
        RuleCase{"addHostRoot", 'C', "/srv/new", true,
                 "Drive C: is in use already (the host root /)"},
        RuleCase{"addMapped", 'e', "/srv/new", true, "Drive E: is in use already (/srv/e)"},
        RuleCase{"addVolume", 'F', "/srv/new", true,
                 "Drive F: is in use already (the volume mounted at /media/me/BACKUP)"},
        RuleCase{"addNoLetter", '1', "/srv/new", true, "Choose a drive letter from A to Z."},
        RuleCase{"addRelative", 'G', "srv/new", true,
                 "The folder must be an absolute path such as /srv/data; \"srv/new\" is relative"},
        RuleCase{"addHome", 'G', "~/data", true,
                 "The folder must be an absolute path such as /srv/data; \"~/data\" is relative"},
        RuleCase{"addMissing", 'G', "/srv/missing", true,
                 "The folder /srv/missing does not exist."},
        RuleCase{"addFile", 'G', "/srv/file.txt", true, "/srv/file.txt is not a folder."},
        RuleCase{"addEmpty", 'G', "", true, "Choose a folder for drive G:."},
        RuleCase{"changeMapping", 'E', "/srv/e2", false, ""},
        RuleCase{"changeToMissing", 'E', "/srv/missing", false,
                 "The folder /srv/missing does not exist."},
        RuleCase{"changeHostRoot", 'C', "/srv/new", false,
                 "Drive C: does not stand for a folder you chose"},
        RuleCase{"changeVolume", 'F', "/srv/new", false,
                 "Drive F: does not stand for a folder you chose"},
        RuleCase{"changeUnused", 'G', "/srv/new", false,
                 "Drive G: does not stand for a folder you chose"},
        RuleCase{"changeProgramsDrive", 'D', "/srv/new", false,
                 "Drive D: holds the program's own files"}),
    [](const auto& tp) { return std::string(tp.param.label); });

// Only folders the user chose can be removed; the drive of the program's own files is one of
// them (it stays in force until the program ends, which the dialog sees to).
TEST(RemovalRules, OnlyFoldersTheUserChose) {
    const auto used = inUse();
    for (const char letter : {'E', 'e', 'D'})
        EXPECT_EQ(app::removalRefusal(letter, used), std::nullopt) << letter;
    for (const char letter : {'C', 'F', 'G'})
        EXPECT_NE(app::removalRefusal(letter, used), std::nullopt) << letter;
}

struct OverlapCase {
    const char* label;
    char letter;
    const char* folder;
    const char* warning; // empty: none
};

class Overlaps : public ::testing::TestWithParam<OverlapCase> {};

// D: /srv/d and E: /srv/e mapped, F: a volume at /media/me/BACKUP, C: the host root.
TEST_P(Overlaps, AreToldBeforeTheyAreWritten) {
    const OverlapCase& c = GetParam();
    EXPECT_EQ(app::mappingOverlap(c.letter, c.folder, inUse()).value_or(""), c.warning);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Overlaps,
    ::testing::Values(OverlapCase{"apart", 'G', "/srv/g", ""},
                      OverlapCase{"sharedPrefixIsApart", 'G', "/srv/d-1", ""},
                      OverlapCase{"sameFolder", 'G', "/srv/d",
                                  "Drive G: and drive D: would both stand for /srv/d."},
                      OverlapCase{"sameFolderTrailingSlash", 'g', "/srv/e/",
                                  "Drive G: and drive E: would both stand for /srv/e."},
                      OverlapCase{"inside", 'G', "/srv/d/photos",
                                  "The folder /srv/d/photos lies inside D: (/srv/d)."},
                      OverlapCase{
                          "insideAVolume", 'G', "/media/me/BACKUP/x",
                          "The folder /media/me/BACKUP/x lies inside F: (/media/me/BACKUP)."},
                      OverlapCase{"holding", 'G', "/srv", "The folder /srv holds D: (/srv/d)."},
                      OverlapCase{"itsOwnFolderAgain", 'D', "/srv/d", ""},
                      OverlapCase{"changedToInsideAnother", 'D', "/srv/e/d",
                                  "The folder /srv/e/d lies inside E: (/srv/e)."}),
    [](const auto& tp) { return std::string(tp.param.label); });

// The dialog on a settings file of its own: D: maps a folder, F: is a mounted volume.
class DrivesDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        drives.addDrive('D');
        ini = drives.base() + "/Vekador.ini";
        writeIni("[Projects]\r\nLocation=C:\\p\r\n[Drives]\r\nD=" + drives.hostRoot('D') +
                 "\r\n; my own note\r\n[Other]\r\nx=1\r\n");
        target = drives.base() + "/target";
        std::filesystem::create_directories(target);
        app::DrivesDeps deps;
        deps.settingsHostPath = ini;
        deps.volumes = [] { return std::map<char, std::string>{{'F', "/media/me/BACKUP"}}; };
        deps.labelOf = [](char) { return std::string("BACKUP"); };
        deps.apply = [this](const platform::DrivesSection& s) { applied.push_back(s.letters); };
        deps.stateLetter = 'C';
        dialog = std::make_unique<TdrivesF>(std::move(deps), dialogs);
    }
    void writeIni(const std::string& text) const {
        ASSERT_TRUE(platform::replaceHostFile(ini, text).ok());
    }
    [[nodiscard]] std::string readIni() const {
        std::string text;
        (void)platform::readHostFile(ini, text);
        return text;
    }
    [[nodiscard]] std::vector<std::string> rows() const {
        std::vector<std::string> out;
        auto* list = dialog->findChild<QTreeWidget*>("drivesLV");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            out.push_back(
                (row->text(0) + " " + row->text(1) + " " + row->text(2) + " " + row->text(3))
                    .trimmed()
                    .toStdString());
        }
        return out;
    }

    testsupport::TempDrives drives;
    testsupport::ScriptedDialogs dialogs;
    std::string ini;
    std::string target;
    std::vector<std::vector<std::pair<char, std::string>>> applied;
    std::unique_ptr<TdrivesF> dialog;
};

TEST_F(DrivesDialog, ListsEveryLetterInUse) {
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "C: / Host root",
                          "D: " + drives.hostRoot('D') + " Folder you chose",
                          "F: /media/me/BACKUP Mounted volume BACKUP",
                      }));
}

TEST_F(DrivesDialog, AddsAMappingChosenInTheFolderDialogAtOnce) {
    dialogs.answerFolder(target);
    dialog->browseBClick();
    ASSERT_EQ(dialogs.foldersAsked.size(), 1u);
    dialog->setLetter('G');
    dialog->addBClick();
    EXPECT_EQ(dialogs.count(), 0u) << dialogs.texts().front();
    EXPECT_EQ(readIni(), "[Projects]\r\nLocation=C:\\p\r\n[Drives]\r\nD=" + drives.hostRoot('D') +
                             "\r\n; my own note\r\nG=" + target + "\r\n[Other]\r\nx=1\r\n");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied.back().back(), std::make_pair('G', target));
    EXPECT_EQ(rows().size(), 4u);
    EXPECT_EQ(dialog->selectedLetter(), 'G');
}

TEST_F(DrivesDialog, RefusalsLeaveTheFileAsItWas) {
    const std::string before = readIni();
    const struct {
        char letter;
        std::string folder;
        std::string message;
    } cases[] = {
        {'G', "relative/folder",
         "The folder must be an absolute path such as /srv/data; \"relative/folder\" is "
         "relative (\"~\" is not expanded)."},
        {'G', target + "/missing", "The folder " + target + "/missing does not exist."},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        dialog->setLetter(c.letter);
        dialog->setFolderText(c.folder);
        dialog->addBClick();
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(readIni(), before);
    EXPECT_TRUE(applied.empty());
}

TEST_F(DrivesDialog, ChangesAndRemovesAMappingWithEveryLineOfItsLetter) {
    // A second line for D: (as "d:") is not in force now, but would be once the first went.
    writeIni("[Drives]\r\nD=" + drives.hostRoot('D') + "\r\nd:=/elsewhere\r\n");
    dialog->fill();
    dialog->selectLetter('D');
    dialog->setFolderText(target);
    dialog->changeBClick();
    EXPECT_EQ(readIni(), "[Drives]\r\nD=" + target + "\r\n");
    dialog->selectLetter('D');
    dialogs.answerYes();
    dialog->removeBClick();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{app::removalQuestion(
                                   {'D', DriveInUse::Kind::Mapping, target, {}})});
    EXPECT_EQ(readIni(), "[Drives]\r\n");
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_TRUE(applied.back().empty());
    EXPECT_EQ(rows().front(), "C: / Host root");
}

TEST_F(DrivesDialog, AFileThatCannotBeWrittenIsSaidAndNothingChanges) {
    // A folder stands where the settings file belongs: it can be neither read nor replaced.
    std::filesystem::remove(ini);
    std::filesystem::create_directory(ini);
    dialog->setLetter('G');
    dialog->setFolderText(target);
    dialog->addBClick();
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_NE(dialogs.texts().front().find(ini), std::string::npos);
    EXPECT_TRUE(applied.empty());
}

// Remove asks first, with No as its default; No leaves everything as it was.
TEST_F(DrivesDialog, RemoveAsksFirst) {
    const std::string before = readIni();
    dialog->selectLetter('D');
    dialog->removeBClick();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].defaultNo);
    EXPECT_EQ(dialogs.shown()[0].kind, platform::MsgKind::Confirmation);
    EXPECT_NE(dialogs.texts()[0].find("Remove drive D: (" + drives.hostRoot('D') + ")?"),
              std::string::npos);
    EXPECT_EQ(readIni(), before);
    EXPECT_TRUE(applied.empty());
}

// The drive of the program's own files can be removed: out of the file at once, in force until
// the program ends (its settings are written there at close), and so shown in the list.
TEST_F(DrivesDialog, TheDriveOfTheProgramsOwnFilesIsRemovedAtTheNextStart) {
    app::DrivesDeps deps;
    deps.settingsHostPath = ini;
    deps.apply = [this](const platform::DrivesSection& s) { applied.push_back(s.letters); };
    deps.stateLetter = 'd';
    dialog = std::make_unique<TdrivesF>(std::move(deps), dialogs);
    dialog->selectLetter('D');
    dialogs.answerYes();
    dialog->removeBClick();
    EXPECT_EQ(readIni(), "[Projects]\r\nLocation=C:\\p\r\n[Drives]\r\n; my own note\r\n"
                         "[Other]\r\nx=1\r\n");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied.back(),
              (std::vector<std::pair<char, std::string>>{{'D', drives.hostRoot('D')}}));
    ASSERT_EQ(dialogs.count(), 2u);
    EXPECT_NE(dialogs.texts()[1].find("stays in use until the program ends"), std::string::npos);
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"C: / Host root", "D: " + drives.hostRoot('D') +
                                                              " Removed at the next start"}));
    // Neither changed nor removed again, nor taken by a new drive, while it is in force.
    dialog->selectLetter('D');
    EXPECT_FALSE(dialog->findChild<QPushButton*>("removeB")->isEnabled());
    EXPECT_FALSE(dialog->findChild<QPushButton*>("changeB")->isEnabled());
    dialogs.clear();
    dialog->setLetter('D');
    dialog->setFolderText(target);
    dialog->addBClick();
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.texts()[0].rfind("Drive D: is in use already", 0), 0u);
}

// Two letters over one folder, or a folder inside another drive's, are warned of before they
// are written; No writes nothing, Yes writes the mapping.
TEST_F(DrivesDialog, OverlappingFoldersAreWarnedOfAtAddAndChange) {
    std::filesystem::create_directories(drives.hostRoot('D') + "/inner");
    const std::string before = readIni();
    for (const std::string& folder : {drives.hostRoot('D'), drives.hostRoot('D') + "/inner"}) {
        dialogs.clear();
        dialog->setLetter('G');
        dialog->setFolderText(folder);
        dialog->addBClick();
        ASSERT_EQ(dialogs.shown().size(), 1u) << folder;
        EXPECT_EQ(dialogs.shown()[0].kind, platform::MsgKind::Warning);
        EXPECT_TRUE(dialogs.shown()[0].defaultNo);
        EXPECT_EQ(dialogs.texts()[0],
                  *app::mappingOverlap('G', folder, dialog->inUse()) +
                      " A run refuses to mirror from one of these drives to the other. Add drive "
                      "G: all the same?");
        EXPECT_EQ(readIni(), before);
    }
    dialogs.answerYes();
    dialog->addBClick();
    EXPECT_NE(readIni().find("G=" + drives.hostRoot('D') + "/inner"), std::string::npos);
    // Changing D: to a folder that holds G:'s.
    dialogs.clear();
    dialog->selectLetter('D');
    dialog->setFolderText(drives.base());
    dialog->changeBClick();
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_NE(dialogs.texts()[0].find("Change drive D: all the same?"), std::string::npos);
}

// The letter box lists every letter: a used one typed there says what it stands for.
TEST_F(DrivesDialog, ALetterInUseSaysSo) {
    auto* box = dialog->findChild<QComboBox*>("letterC");
    auto* hint = dialog->findChild<QLabel*>("letterHintL");
    ASSERT_EQ(box->count(), 26);
    EXPECT_EQ(box->currentText().toStdString(), "A:"); // the first free letter
    EXPECT_TRUE(hint->text().isEmpty());
    dialog->show();
    box->setFocus();
    QTest::keyClicks(box, "D");
    EXPECT_EQ(box->currentText().toStdString(), "D:  (in use)");
    EXPECT_EQ(hint->text().toStdString(), "Drive D: is in use already (" + drives.hostRoot('D') +
                                              "). Choose a free letter, or change that mapping.");
    dialog->setFolderText(target);
    dialog->addBClick();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{hint->text().toStdString()});
    QTest::qWait(QApplication::keyboardInputInterval() + 100); // a new search, not "DG"
    QTest::keyClicks(box, "G");
    EXPECT_EQ(box->currentText().toStdString(), "G:");
    EXPECT_TRUE(hint->text().isEmpty());
}

// A long folder keeps its end in sight (the middle gives way); the list says at the top what a
// drive letter is for.
TEST_F(DrivesDialog, LongFoldersGiveWayInTheMiddle) {
    auto* list = dialog->findChild<QTreeWidget*>("drivesLV");
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(list->topLevelItem(1)->toolTip(1).toStdString(), drives.hostRoot('D'));
    auto* about = dialog->findChild<QLabel*>("aboutL");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text().toStdString(),
              "A drive letter stands for a folder of this computer: projects name their folders "
              "by it, as in E:\\Photos.");
}

} // namespace
