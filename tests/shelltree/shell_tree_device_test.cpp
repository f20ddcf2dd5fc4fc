// Volumes that come and go, played through a scripted mount table: the mount watcher tells the
// tree's device window, which reloads the drive nodes below My Computer, or a drive root.
#include "platform/mount_watcher.h"
#include "shell_tree_fixture.h"
#include "shelltree/device_window.h"
#include "test_support/temp_drives.h"

#include <QApplication>

#include <fstream>

using Strings = std::vector<std::string>;
using platform::MountEntry;

namespace {

// Fills only the fields these tests vary; a caller that needs a device name sets source itself, as
// the test with the [Drives] letter does.
MountEntry volume(const std::string& point, const std::string& uuid) {
    MountEntry e;
    e.mountPoint = point;
    e.root = "/";
    e.uuid = uuid;
    return e;
}

} // namespace

// Joins a scripted mount table to a tree over the fake namespace. The two don't know of each
// other: a test changes the namespace's folders by hand first and then plays the table, because
// the reload that the table sets off lists whatever the namespace holds at that moment.
class ShellTreeDeviceTest : public ShellTreeTest {
  protected:
    testsupport::TempDrives drives; // gives the process's drive map back afterwards
    std::shared_ptr<platform::ScriptedMountTable> table =
        std::make_shared<platform::ScriptedMountTable>(
            std::vector<MountEntry>{volume("/media/stick", "5710")});
    // Must stay declared after drives and table: members are initialised in declaration order, and
    // this initialiser uses both.
    platform::MountWatcher watcher{table, platform::readDrivesSection("/nonexistent"),
                                   platform::DriveLetterStore(drives.base() + "/letters.txt")};
    char letter = 0;

    void SetUp() override {
        ShellTreeTest::SetUp();
        (void)watcher.installProgramMap();
        // Guards the next line, which would dereference end() if the volume had got no letter.
        ASSERT_EQ(watcher.volumes().size(), 1u);
        letter = watcher.volumes().begin()->first;
        ns->addDrive(letter);
        ns->makeTree(drive(), {"docs\\", "docs\\old\\", "music\\"});
    }

    [[nodiscard]] std::string drive() const { return std::string(1, letter) + ":\\"; }
    [[nodiscard]] std::string driveCaption() const {
        return "Disk (" + std::string(1, letter) + ":)";
    }
    TShellTree& makeWithDevices(const std::function<void(TShellTree&)>& configure = {}) {
        tree = std::make_unique<TShellTree>(ns, nullptr, &watcher);
        tree->setObjectName("ST1");
        tree->setFolderExistsCheck([this](const std::string& p) { return ns->folderExists(p); });
        // Runs before createWindow, so the root a test chooses is already set when the window
        // comes up.
        if (configure)
            configure(*tree);
        tree->createWindow();
        return *tree;
    }
    // Plays the table and lets the device window's posted event run.
    void play(std::vector<MountEntry> entries) {
        // The entries are the whole new table, not an addition: an empty list unmounts everything.
        table->set(std::move(entries));
        ASSERT_TRUE(watcher.rescan());
        QApplication::processEvents();
    }
};

TEST_F(ShellTreeDeviceTest, UnderADesktopRootTheDriveNodeLosesItsChildrenAndIsReloaded) {
    makeWithDevices();
    TShellNode* computer = node("My Computer");
    computer->setExpanded(true);
    TShellNode* stick = node("My Computer/" + driveCaption());
    stick->setExpanded(true);
    ASSERT_EQ(captions(stick), (Strings{"docs", "music"}));

    play({});
    EXPECT_EQ(stick->childCount(), 0);
    EXPECT_TRUE(stick->hasChildren());
    EXPECT_EQ(captions(computer).size(), 3u); // the node stays, as a drive without medium

    // Back, now shared: reloaded with the attributes it has now, and an expand button.
    ns->find(drive())->extra = shell::SFGAO_SHARE;
    play({volume("/media/stick", "5710")});
    // The same pointer as before the medium went: the drive's node is reloaded in place, so a
    // TShellNode* held across the change stays good.
    EXPECT_EQ(node("My Computer/" + driveCaption()), stick);
    EXPECT_TRUE(stick->hasChildren());
    EXPECT_TRUE(stick->Info.Attributes & shell::SFGAO_SHARE);
    EXPECT_EQ(stick->OverlayIndex, 0);
    // Expanding a node that is already expanded does nothing, so it is collapsed first to make the
    // next line a real expansion.
    stick->setExpanded(false);
    stick->setExpanded(true);
    EXPECT_EQ(captions(stick), (Strings{"docs", "music"}));
}

// A file system mounted on the folder a [Drives] letter stands for shows under that letter at
// once, and the letter's folder is watched anew (the old watch saw the folder beneath the
// mount); when it goes, the folder beneath shows again.
TEST_F(ShellTreeDeviceTest, AMountOnTheFolderOfALetterShowsUnderIt) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the next one reads it.
    std::ofstream(drives.base() + "/prog.ini") << "[Drives]\r\nV=/srv/vol\r\n";
    platform::MountWatcher mapped{table, platform::readDrivesSection(drives.base() + "/prog.ini"),
                                  platform::DriveLetterStore(drives.base() + "/l2.txt")};
    (void)mapped.installProgramMap();
    ns->addDrive('V');
    ns->makeTree("V:\\", {"beneath\\"});
    tree = std::make_unique<TShellTree>(ns, nullptr, &mapped);
    tree->setFolderExistsCheck([this](const std::string& p) { return ns->folderExists(p); });
    tree->createWindow();
    node("My Computer")->setExpanded(true);
    TShellNode* v = node("My Computer/Disk (V:)");
    v->setExpanded(true);
    ASSERT_EQ(captions(v), Strings{"beneath"});

    // Hides the fixture's play, which rescans the fixture's watcher; this tree listens to mapped.
    auto play = [&](std::vector<MountEntry> entries) {
        table->set(std::move(entries));
        ASSERT_TRUE(mapped.rescan());
        QApplication::processEvents();
    };
    ns->find("V:\\")->children.clear();
    ns->makeTree("V:\\", {"on the volume\\", "on the volume\\deep\\"});
    MountEntry onV = volume("/srv/vol", "");
    onV.source = "/dev/loop3";
    // The stick stays in the list so that the mount on /srv/vol is the only difference from the
    // table before.
    play({volume("/media/stick", "5710"), onV});
    EXPECT_EQ(node("My Computer/Disk (V:)"), v);
    EXPECT_TRUE(v->isExpanded());
    EXPECT_EQ(captions(v), Strings{"on the volume"});
    EXPECT_TRUE(node("My Computer/Disk (V:)/on the volume")->hasChildren());

    ns->find("V:\\")->children.clear();
    ns->makeTree("V:\\", {"beneath\\"});
    play({volume("/media/stick", "5710")});
    EXPECT_TRUE(v->isExpanded());
    EXPECT_EQ(captions(v), Strings{"beneath"});
    // The tree was given a pointer to mapped, a local that ends with this body, while the tree
    // would outlive it in the fixture; so the tree goes first.
    tree.reset();
}

TEST_F(ShellTreeDeviceTest, WithTheDriveAsRootItIsReloadedAndListedWithoutMessages) {
    makeWithDevices([this](TShellTree& t) {
        t.setRootUsePIDL(false);
        t.setRootDir(drive());
    });
    ASSERT_EQ(captions(tree->rootNode()), (Strings{"docs", "music"}));

    ns->find(drive())->children.clear(); // the medium went
    // Drops the owners recorded while the tree was built, so that the checks below see only those
    // of the reload.
    ns->calls.owners.clear();
    play({});
    EXPECT_EQ(captions(tree->rootNode()), Strings{});
    // Without this the loop would pass even if the reload had asked the namespace for nothing.
    EXPECT_FALSE(ns->calls.owners.empty());
    for (const shell::OwnerWindow owner : ns->calls.owners)
        EXPECT_EQ(owner, 0u);
    // The quiet reload must not leave the tree's own setting switched off.
    EXPECT_TRUE(tree->ShowMessages());

    ns->makeTree(drive(), {"photos\\"});
    play({volume("/media/stick", "5710")});
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"photos"}));
}

TEST_F(ShellTreeDeviceTest, OtherDrivesAndOtherMessagesChangeNothing) {
    makeWithDevices([this](TShellTree& t) {
        t.setRootUsePIDL(false);
        t.setRootDir("E:\\");
    });
    // Put there after the root was listed, so a needless reload would show up in the count and a
    // wanted one in the captions.
    ns->makeTree("E:\\", {"new\\"});
    const int enumerations = ns->calls.enumerations;
    play({}); // the stick, not E:, went
    EXPECT_EQ(ns->calls.enumerations, enumerations);

    // The unit mask has one bit per drive letter, with A as bit 0, so 1u << 4 is E, the root's
    // drive.
    DEV_BROADCAST_VOLUME record{sizeof(DEV_BROADCAST_VOLUME), DBT_DEVTYP_VOLUME, 0, 1u << 4, 0};
    auto* device = static_cast<TShellTreeDeviceWindow*>(tree->deviceWindow());
    // Message and event code must both fit: another message gives -1, and so does WM_DEVICECHANGE
    // with another code, even though its record names the root's drive. Only the arrival further
    // down is answered with 1 and lists the root again.
    EXPECT_EQ(device->windowProc(0x0001, 0, 0), -1);
    EXPECT_EQ(device->windowProc(WM_DEVICECHANGE, 0x0007, reinterpret_cast<std::intptr_t>(&record)),
              -1);
    EXPECT_EQ(ns->calls.enumerations, enumerations);
    EXPECT_EQ(device->windowProc(WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                                 reinterpret_cast<std::intptr_t>(&record)),
              1);
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"new"}));
}
