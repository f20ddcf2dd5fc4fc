/*
 * Exercises the rules behind the option dialogs, the folder chooser and the background picture,
 * down to the settings they change. The two rule tables call the accept functions directly with
 * scripted answers, and the chooser test then drives the same kind of input through the widgets.
 * The picture tests run the program logic with a recording port, so the picture, the status texts
 * and the quit codes can be read back. Files and settings must be in place before the logic
 * starts, because it reads them at that moment.
 */
#include "app/background_picture.h"
#include "app/location_chooser.h"
#include "app/option_rules.h"
#include "app_fixture.h"
#include "stored/settings.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace apptest {
namespace {

// One typed location with the scripted answers, in the order the questions come. An empty
// createdFolder only skips the folder check; it does not claim that nothing was created.
struct LocationCase {
    const char* name;
    std::string typed;
    std::vector<bool> answers;
    bool closes;
    std::string result;
    std::vector<std::string> messages;
    std::string createdFolder; // a Windows folder that must exist afterwards
};

class LocationRuleTest : public ::testing::TestWithParam<LocationCase> {};

const std::string AskCreate = "Chosen location is invalid or does not exist. I try to create it??";

TEST_P(LocationRuleTest, AcceptsCreatesOrStays) {
    const auto& c = GetParam();
    testsupport::TempDrives drives;
    drives.addDrive('D');
    drives.makeTree("D:\\", {"Data\\"});
    testsupport::ScriptedDialogs dialogs;
    // All answers are queued before the call, because the rule asks its questions while it runs.
    for (bool a : c.answers)
        a ? dialogs.answerYes() : dialogs.answerNo();
    const auto answer = app::locationAccept(c.typed, dialogs);
    EXPECT_EQ(answer.close, c.closes);
    EXPECT_EQ(answer.result, c.result);
    EXPECT_EQ(dialogs.texts(), c.messages);
    if (!c.createdFolder.empty()) {
        EXPECT_TRUE(platform::folderExists(c.createdFolder));
    }
}

// An empty text closes with an empty result, while a single character keeps the chooser open. On
// an existing drive "D:\" and "D:x" both come down to "D:", and "D:\Data\" loses its last
// backslash. For a missing folder, a no to creating it leads to a second question: yes there
// accepts the path although it does not exist, and no keeps the chooser open with an empty result.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocationRuleTest,
    ::testing::Values(
        LocationCase{"empty", "", {}, true, "", {"No directory selected!"}, ""},
        LocationCase{
            "oneCharacter", "D", {}, false, "", {"Invalid, need at least 2 characters!"}, ""},
        LocationCase{"driveRoot", "D:\\", {}, true, "D:", {}, ""},
        LocationCase{"driveAndJunk", "D:x", {}, true, "D:", {}, ""},
        LocationCase{"folderWithBackslash", "D:\\Data\\", {}, true, "D:\\Data", {}, ""},
        LocationCase{"createYes",
                     "D:\\New\\Deep",
                     {true},
                     true,
                     "D:\\New\\Deep",
                     {AskCreate, "Creation succesfull"},
                     "D:\\New\\Deep"},
        LocationCase{"createNoThenYes",
                     "D:\\Later",
                     {false, true},
                     true,
                     "D:\\Later",
                     {AskCreate, "Accept the path anyway??"},
                     ""},
        LocationCase{"createNoThenNo",
                     "D:\\Later",
                     {false, false},
                     false,
                     "",
                     {AskCreate, "Accept the path anyway??"},
                     ""},
        LocationCase{"noSuchDrive",
                     "Q:\\Data",
                     {true},
                     true,
                     "Q:\\Data",
                     {AskCreate, "Unable to create Q:\\Data. Probably invalid drive or not "
                                 "writable! accept it anyway??"},
                     ""}),
    [](const auto& tp) { return std::string(tp.param.name); });

// An empty message stands for no dialog at all.
struct DriveCase {
    const char* name;
    std::string typed;
    bool closes;
    std::string message;
};

class AllowedDriveRuleTest : public ::testing::TestWithParam<DriveCase> {};

TEST_P(AllowedDriveRuleTest, TakesAllOrOneLetter) {
    const auto& c = GetParam();
    testsupport::ScriptedDialogs dialogs;
    stored::Settings settings;
    settings.alloweddrive = "before";
    EXPECT_EQ(app::allowedDriveAccept(c.typed, settings, dialogs), c.closes);
    // The setting may change only when the text is accepted, and then it takes the text exactly as
    // typed.
    EXPECT_EQ(settings.alloweddrive, c.closes ? c.typed : "before");
    EXPECT_EQ(dialogs.texts(),
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
}

// "All" counts only in this spelling, whereas a single letter is taken in either case and keeps
// it. Digits and longer texts are refused, and an empty text gets its own message that points to
// cancel.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllowedDriveRuleTest,
    ::testing::Values(DriveCase{"All", "All", true, ""}, DriveCase{"lower", "e", true, ""},
                      DriveCase{"upper", "E", true, ""},
                      DriveCase{"allLowerCase", "all", false, "Invalid!"},
                      DriveCase{"twoLetters", "ab", false, "Invalid!"},
                      DriveCase{"digit", "1", false, "Invalid!"},
                      DriveCase{"empty", "", false, "Nothing selected! Use cancel to exit."}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(LocationChooser, TheFolderListFillsTheEditAndOkGivesTheResult) {
    testsupport::TempDrives drives;
    drives.addDrive('D');
    // Sub lies one level deeper and .hidden is a hidden folder, so neither may turn up in the list
    // for D:\.
    drives.makeTree("D:\\", {"Data\\Sub\\", ".hidden\\"});
    testsupport::ScriptedDialogs dialogs;
    TVekLocxxxF chooser(dialogs);
    chooser.changeFolder("D:\\");
    auto* list = chooser.findChild<QListWidget*>("DirectoryListBox1");
    auto* edit = chooser.findChild<QLineEdit*>("locxxxE");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(edit->text(), "D:\\");
    std::vector<std::string> shown;
    // Trimmed, so that the test compares the names and not any indentation that shows their depth.
    for (int i = 0; i < list->count(); ++i)
        shown.push_back(list->item(i)->text().trimmed().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"D:\\", "Data"}));
    // Emits the list's signal directly instead of a mouse double click. Item 1 is Data, since item
    // 0 is the drive root.
    emit list->itemDoubleClicked(list->item(1));
    EXPECT_EQ(edit->text(), "D:\\Data");
    chooser.findChild<QPushButton*>("SavelocB")->click();
    EXPECT_EQ(chooser.result(), "D:\\Data");
    // Asked twice on purpose: reading the result must not use it up.
    EXPECT_EQ(chooser.result(), "D:\\Data");
    // A second round with the same chooser replaces the earlier result. The root is listed as
    // "D:\" but given back as "D:", the same shortening as in the location rule.
    chooser.changeFolder("D:\\");
    chooser.SavelocBClick();
    EXPECT_EQ(chooser.result(), "D:");
    EXPECT_EQ(chooser.listFolder(), "D:\\");
}

class PictureTest : public AppFixture {
  protected:
    // Takes the format apart from the file name, so that a test can store PNG data under a .tif
    // name. The path is turned into the host's own, because QImage knows nothing of the scratch
    // drives. It returns void, as ASSERT_TRUE requires.
    void writeImage(const std::string& winPath, const char* format) {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString(drives.host(winPath)), format));
    }
};

TEST_F(PictureTest, LoadsByExtensionOnly) {
    writeImage("D:\\a.bmp", "BMP");
    writeImage("D:\\b.jpg", "JPEG");
    writeImage("D:\\c.tif", "PNG");
    writeImage("D:\\d.BMP", "BMP");
    drives.writeFile("D:\\e.jpeg", "not a picture");
    drives.writeFile("D:\\f.emf", "not readable here");
    QImage image;
    EXPECT_TRUE(app::loadPicture("D:\\a.bmp", image));
    EXPECT_EQ(image.size(), QSize(8, 6));
    EXPECT_TRUE(app::loadPicture("D:\\b.jpg", image));
    EXPECT_TRUE(app::loadPicture("D:\\d.BMP", image));
    // The file holds a sound PNG image, which Qt could recognise from its content. It is refused
    // because of its extension, while d.BMP above shows that the extension's case does not matter.
    EXPECT_FALSE(app::loadPicture("D:\\c.tif", image));
    EXPECT_FALSE(app::loadPicture("D:\\e.jpeg", image));
    EXPECT_FALSE(app::loadPicture("D:\\f.emf", image));
    EXPECT_FALSE(app::loadPicture("D:\\missing.bmp", image));
}

// Three choices in a row: one that loads, one that cannot and one cancelled. Setting and picture
// change only with the first, and removing the image afterwards clears both.
TEST_F(PictureTest, ChoosingAPictureThatCannotLoadKeepsTheOldOne) {
    writeImage("D:\\a.bmp", "BMP");
    writeImage("D:\\c.tif", "PNG");
    startLogic();
    dialogs.answerFile("D:\\a.bmp");
    logic->chooseImage();
    EXPECT_EQ(TSettings.backgroundpicture, "D:\\a.bmp");
    EXPECT_FALSE(port.picture.isNull());
    dialogs.answerFile("D:\\c.tif");
    logic->chooseImage();
    EXPECT_EQ(TSettings.backgroundpicture, "D:\\a.bmp");
    EXPECT_FALSE(port.picture.isNull());
    // Holds the texts of the failed choice alone, so the successful one before it was silent.
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"ERROR: unable to load the file. D:\\c.tif",
                                        "Probably file type not supported! Never edit ini-file"}));
    EXPECT_EQ(port.statuses.back(), "Picture neither loaded nor saved to ini-file!");
    ASSERT_EQ(dialogs.filesAsked.size(), 2u);
    EXPECT_EQ(dialogs.filesAsked[0][1], app::PictureFilter);
    // No file stands for a cancelled file dialog. It leaves a status text.
    dialogs.answerFile(std::nullopt);
    logic->chooseImage();
    EXPECT_EQ(port.statuses.back(), "No image selected!");
    logic->removeImage();
    EXPECT_TRUE(port.picture.isNull());
    EXPECT_EQ(TSettings.backgroundpicture, "");
}

// One value of the picture setting at start. An empty status means that none was given or that the
// last one was empty.
struct StartPictureCase {
    const char* name;
    std::string picture;
    bool shown;
    std::vector<std::string> messages;
    std::string status;
};

class StartPictureTest : public PictureTest,
                         public ::testing::WithParamInterface<StartPictureCase> {};

TEST_P(StartPictureTest, TheSettingsPictureLoadsAtStart) {
    const auto& c = GetParam();
    writeImage("D:\\a.bmp", "BMP");
    writeImage("D:\\c.tif", "PNG");
    // Written before startLogic, which loads the settings and then the picture they name.
    drives.writeFile("P:\\Vekador.ini",
                     "[Environment]\r\nPicture big background=" + c.picture + "\r\n");
    startLogic();
    EXPECT_EQ(!port.picture.isNull(), c.shown);
    EXPECT_EQ(dialogs.texts(), c.messages);
    EXPECT_EQ(port.statuses.empty() ? "" : port.statuses.back(), c.status);
    // The setting keeps its path even when the picture could not be loaded, so a failed start does
    // not throw away the user's choice.
    EXPECT_EQ(TSettings.backgroundpicture, c.picture);
}

// The two failures are told apart: a file that is there but cannot be loaded gives two messages
// and a status, while a file that is gone gives a single message and no status.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartPictureTest,
    ::testing::Values(
        StartPictureCase{"none", "", false, {}, ""},
        StartPictureCase{"bitmap", "D:\\a.bmp", true, {}, ""},
        StartPictureCase{"unsupported",
                         "D:\\c.tif",
                         false,
                         {"ERROR: unable to load the file. D:\\c.tif",
                          "Probably file type not supported! Never edit ini-file."},
                         "Background picture not loaded!"},
        StartPictureCase{
            "moved",
            "D:\\gone.bmp",
            false,
            {"The file D:\\gone.bmp does not exist anymore! Probably moved. Unable to load..."},
            ""}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(PictureTest, ProjectLocationMovesTheProjectDialog) {
    startLogic();
    // In the C++ literal each pair of backslashes is one character, so this is P: followed by two
    // of them. A location set later gets one added at its end.
    EXPECT_EQ(logic->openDialogFolder(), "P:\\\\");
    logic->setProjectLocation("D:\\Projects");
    EXPECT_EQ(logic->openDialogFolder(), "D:\\Projects\\");
    EXPECT_EQ(TSettings.projectlocation, "D:\\Projects");
}

// A settings file that is there but cannot be read: the window says which file and why, and the
// program ends without writing the defaults over it.
TEST_F(PictureTest, AnUnreadableSettingsFileEndsTheProgramUntouched) {
    drives.writeFile("P:\\Vekador.ini", "[Destination]\r\nAllowed drive=f\r\n");
    const std::string iniHost = drives.host("P:\\Vekador.ini");
    // Only opening this one file for reading fails, so the file exists and the start cannot take
    // it for a first run without settings. The hook refers to the local iniHost, so it must be
    // cleared before the test ends.
    platform::setFaultHook([&](platform::FsOp op, const std::string& path) {
        return op == platform::FsOp::OpenRead && path == iniHost ? platform::WinError::IoDevice
                                                                 : platform::WinError::Success;
    });
    startLogic();
    platform::setFaultHook({});
    EXPECT_TRUE(logic->ended());
    EXPECT_EQ(port.quitCodes, std::vector<int>{2});
    ASSERT_EQ(dialogs.count(), 1u);
    // Compares only the beginning of the text, since the reason in the brackets depends on the
    // error.
    EXPECT_EQ(
        dialogs.shown().front().text.rfind("Unable to read the settings file P:\\Vekador.ini (", 0),
        0u)
        << dialogs.shown().front().text;
    // Closing normally writes the settings. After this failed start memory does not hold the
    // user's values, so the file must still have its old content, "Allowed drive=f" included.
    logic->closeMain();
    EXPECT_EQ(readP("Vekador.ini"), "[Destination]\r\nAllowed drive=f\r\n");
}

} // namespace
} // namespace apptest
