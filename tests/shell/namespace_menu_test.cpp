// The context menu the namespace gives for its items: the host's folder menu on the Windows
// paths of the items, with the folder verbs of this user's registry store.
#include "namespace_fixture.h"
#include "platform/registry_store.h"
#include "shell/context_menu.h"

using namespace nstest;

namespace {

// Asks folders of the test namespace for the context menus of their items and checks the entries,
// the verb names and the refusals. SetUp points the folder verb store at a file below the
// temporary D: drive, enable writes a verb's command there, and a menu requested afterwards shows
// the change. query flattens a menu into Entry values, and verbOf turns an entry's id back into
// its verb.
struct Entry {
    std::uint32_t id;
    std::string text;
    bool operator==(const Entry&) const = default;
};

class ItemMenu : public Namespace {
  protected:
    void SetUp() override {
        drives.makeTree("D:\\", {"data\\sub\\", "data\\f.txt=x"});
        shell::setFolderVerbStore(drives.hostRoot('D') + "/config/vekador/registry.txt");
    }
    // The store path is set outside the fixture object, so it is replaced here to keep the next
    // test from reading this test's file.
    void TearDown() override { shell::setFolderVerbStore({}); }

    // The registry store the namespace reads: this user's, below the test's configuration.
    static void enable(const char* key, const std::string& line) {
        platform::RegistryStore store(shell::folderVerbStore());
        platform::OpenedKey created;
        // A fatal assertion here leaves only enable; the calling test carries on.
        ASSERT_TRUE(platform::succeeded(store.openOrCreateKey(key, created)));
        ASSERT_TRUE(platform::succeeded(store.setDefaultValue(key, line)));
    }
    static std::vector<Entry> query(ContextMenu& menu) {
        PopupMenu popup;
        const HRESULT hr = menu.QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_NORMAL | CMF_CANRENAME);
        EXPECT_TRUE(Succeeded(hr));
        std::vector<Entry> out;
        for (const MenuEntry& e : popup.entries)
            if (!e.separator)
                out.push_back({e.id, e.text});
        return out;
    }
    // Command strings are asked for by offset from the first id, which query sets to 1: Rename
    // with id 19 is asked for as 18.
    static std::string verbOf(ContextMenu& menu, std::uint32_t id) {
        char text[64] = {};
        if (Failed(menu.GetCommandString(id - 1, GCS_VERBA, nullptr, text, sizeof text)))
            return "<failed>";
        return text;
    }
};

TEST_F(ItemMenu, AFolderOffersOpenTheEnabledVerbsAndRename) {
    enable(platform::regkeys::CopyCommand, "\"/opt/vekador/vekador\" -copy \"%1\"");
    std::shared_ptr<ShellFolder> folder = bind("D:\\data");
    ASSERT_TRUE(folder);
    Pidl id = parse("D:\\data\\sub");
    ASSERT_TRUE(id);
    const CPidl item = lastItem(id);
    std::shared_ptr<ContextMenu> menu;
    ASSERT_EQ(folder->GetContextMenuOf(0, 1, &item, &menu), S_OK);
    ASSERT_TRUE(menu);
    EXPECT_EQ(query(*menu), (std::vector<Entry>{{1, "&Open"}, {2, "Vekador"}, {19, "Rena&me"}}));
    EXPECT_EQ(verbOf(*menu, 1), "open");
    EXPECT_EQ(verbOf(*menu, 19), "rename");

    // Without the verb in the store, the folder verb is not offered.
    std::shared_ptr<ContextMenu> again;
    // An empty command takes the verb out although its key stays. Rename keeps id 19, so the ids
    // do not close up.
    enable(platform::regkeys::CopyCommand, "");
    ASSERT_EQ(folder->GetContextMenuOf(0, 1, &item, &again), S_OK);
    EXPECT_EQ(query(*again), (std::vector<Entry>{{1, "&Open"}, {19, "Rena&me"}}));
}

TEST_F(ItemMenu, DrivesAndDeeperItemsHaveMenusMyComputerHasNone) {
    Pidl computer = parse("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
    ASSERT_TRUE(computer);
    std::shared_ptr<ContextMenu> menu;
    const CPidl own = computer;
    EXPECT_EQ(desktop->GetContextMenuOf(0, 1, &own, &menu), E_NOINTERFACE);
    EXPECT_FALSE(menu);

    std::shared_ptr<ShellFolder> drivesFolder;
    ASSERT_EQ(desktop->BindToObject(computer, &drivesFolder), S_OK);
    Pidl drive = parse("E:\\");
    ASSERT_TRUE(drive);
    const CPidl driveItem = lastItem(drive);
    EXPECT_EQ(drivesFolder->GetContextMenuOf(0, 1, &driveItem, &menu), S_OK);
    EXPECT_TRUE(menu);

    // A path of several items from the desktop.
    Pidl deep = parse("D:\\data\\sub");
    const CPidl deepItem = deep;
    // Cleared so that the check below proves this call's answer, not the drive menu left from
    // before.
    menu.reset();
    EXPECT_EQ(desktop->GetContextMenuOf(0, 1, &deepItem, &menu), S_OK);
    EXPECT_TRUE(menu);
    EXPECT_EQ(desktop->GetContextMenuOf(0, 0, &deepItem, &menu), E_INVALIDARG);
}

} // namespace
