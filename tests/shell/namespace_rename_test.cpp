// Renaming through SetNameOf, the path of an absolute identifier, the special folders and
// the icons.
#include "namespace_fixture.h"
#include "platform/case_name.h"
#include "platform/file_system.h"
#include "platform/shell_items.h"
#include "shell/system_images.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace nstest;
using platform::WinError;

namespace {

// Renames items through SetNameOf, then checks the way back from identifiers to paths, the special
// folders and the icon indexes. A rename test parses a path into an identifier, asks a folder or
// the desktop for the new name, and checks the returned identifier or the tree on the temporary
// drive. The folder bound to D:\data takes single items, while the desktop takes whole identifiers
// and answers in the same form. Refusals are expected as wrapped file system errors, with the tree
// unchanged. Fault hooks make a chosen file system call fail.
HRESULT win(WinError e) {
    return HresultFromWin32(static_cast<std::uint32_t>(e));
}

class Rename : public Namespace {
  protected:
    void SetUp() override {
        drives.makeTree("D:\\",
                        {"data\\old\\inner\\", "data\\taken\\", "data\\f.txt=x", "locked\\item\\"});
        // Set after the tree is made, since a read-only folder would not let item be created in
        // it.
        ASSERT_EQ(platform::setReadOnly("D:\\locked", true), WinError::Success);
        folder = bind("D:\\data");
        ASSERT_TRUE(folder);
    }
    std::shared_ptr<ShellFolder> folder;
};

TEST_F(Rename, RenamesWithinTheFolderAndAnswersTheNewIdentifier) {
    Pidl id = parse("D:\\data\\old");
    Pidl renamed = nullptr;
    ASSERT_EQ(folder->SetNameOf(0, lastItem(id), u"New Name", SHGDN_INFOLDER, &renamed), S_OK);
    keep(renamed);
    EXPECT_EQ(drives.listTree("D:\\data"),
              (std::vector<std::string>{"New Name\\", "New Name\\inner\\", "f.txt", "taken\\"}));
    EXPECT_EQ(idlCount(renamed), 1u);
    EXPECT_EQ(name(*folder, renamed, SHGDN_NORMAL), "New Name");
    // The old identifier still carries the old name, so a caller that holds it has to move on to
    // the returned one.
    EXPECT_FALSE(idlSameFirstItem(renamed, lastItem(id)));
    // The new identifier is the one the folder lists and parses.
    Pidl parsed = parse("D:\\data\\New Name");
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(idlSameFirstItem(renamed, lastItem(parsed)));
    // inner moved along with its folder, so the renamed item still reports a subfolder.
    EXPECT_EQ(attributesOf(*folder, renamed) & SFGAO_HASSUBFOLDER, SFGAO_HASSUBFOLDER);
}

TEST_F(Rename, ADotNameBecomesHiddenAndSeveralItemsAreTakenApart) {
    Pidl file = parse("D:\\data\\f.txt");
    Pidl renamed = nullptr;
    // Asked of the desktop with the whole identifier: the answer is relative to the desktop.
    ASSERT_EQ(desktop->SetNameOf(0, file, u".f.txt", SHGDN_INFOLDER, &renamed), S_OK);
    keep(renamed);
    EXPECT_EQ(idlCount(renamed), idlCount(file));
    EXPECT_EQ(name(*desktop, renamed, SHGDN_FORPARSING), "D:\\data\\.f.txt");
    // The leading dot alone makes the item hidden.
    EXPECT_EQ(attributesOf(*desktop, renamed) & SFGAO_HIDDEN, SFGAO_HIDDEN);
}

struct RefusalCase {
    const char* name;
    const char* item;
    std::u16string newName;
    HRESULT result;
};

class Refusals : public Rename, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, FailWithTheLayersErrorAndChangeNothing) {
    const RefusalCase& c = GetParam();
    // The whole drive is recorded, not just D:\data, because one case renames below D:\locked.
    const auto before = drives.listTree("D:\\");
    Pidl id = parse(c.item);
    ASSERT_TRUE(id);
    Pidl renamed = nullptr;
    EXPECT_EQ(desktop->SetNameOf(0, id, c.newName.c_str(), SHGDN_INFOLDER, &renamed), c.result);
    EXPECT_EQ(renamed, nullptr);
    EXPECT_EQ(drives.listTree("D:\\"), before);
}

// Malformed names are refused as InvalidName and taken ones as AlreadyExists, even when a folder
// would meet a file. AccessDenied covers both a read-only parent and a drive, which cannot be
// renamed by this call.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        RefusalCase{"existing target", "D:\\data\\old", u"taken", win(WinError::AlreadyExists)},
        RefusalCase{"existing file", "D:\\data\\old", u"f.txt", win(WinError::AlreadyExists)},
        RefusalCase{"read-only parent", "D:\\locked\\item", u"other", win(WinError::AccessDenied)},
        RefusalCase{"empty", "D:\\data\\old", u"", win(WinError::InvalidName)},
        RefusalCase{"backslash", "D:\\data\\old", u"a\\b", win(WinError::InvalidName)},
        RefusalCase{"slash", "D:\\data\\old", u"a/b", win(WinError::InvalidName)},
        RefusalCase{"dot dot", "D:\\data\\old", u"..", win(WinError::InvalidName)},
        RefusalCase{"star", "D:\\data\\old", u"a*", win(WinError::InvalidName)},
        RefusalCase{"colon", "D:\\data\\old", u"a:b", win(WinError::InvalidName)},
        RefusalCase{"trailing dot", "D:\\data\\old", u"a.", win(WinError::InvalidName)},
        RefusalCase{"trailing blank", "D:\\data\\old", u"a ", win(WinError::InvalidName)},
        RefusalCase{"control character", "D:\\data\\old", u"a\tb", win(WinError::InvalidName)},
        RefusalCase{"a drive", "D:\\", u"Other", win(WinError::AccessDenied)}),
    CaseName());

TEST_F(Rename, AFaultOfTheLayerComesBackAsItsError) {
    const std::string target = drives.host("D:\\data") + "/fresh";
    // The hook sees host paths, so the target is spelled that way. It fails only the rename to
    // fresh and answers Success to let other calls through. target is captured by value because
    // the hook is kept beyond this statement.
    platform::setFaultHook([target](platform::FsOp op, const std::string& host) {
        return op == platform::FsOp::Rename && host == target ? WinError::SharingViolation
                                                              : WinError::Success;
    });
    Pidl id = parse("D:\\data\\old");
    Pidl renamed = nullptr;
    EXPECT_EQ(folder->SetNameOf(0, lastItem(id), u"fresh", 0, &renamed),
              win(WinError::SharingViolation));
    EXPECT_TRUE(platform::folderExists("D:\\data\\old"));
}

TEST_F(Rename, TheSameNameIsNoChange) {
    Pidl id = parse("D:\\data\\old");
    Pidl renamed = nullptr;
    // The target exists, being the item itself, yet this succeeds instead of giving AlreadyExists.
    ASSERT_EQ(folder->SetNameOf(0, lastItem(id), u"old", 0, &renamed), S_OK);
    keep(renamed);
    EXPECT_TRUE(idlSameFirstItem(renamed, lastItem(id)));
}

TEST(MoveFile, LayerRules) {
    testsupport::TempDrives drives;
    drives.addDrive('D');
    drives.makeTree("D:\\", {"a=1", "b=2", "dir\\"});
    // The refused moves come first and must leave both files alone: the last two reads find 1 in
    // the moved file and 2 still in b.
    EXPECT_EQ(platform::moveFile("D:\\a", "D:\\b"), WinError::AlreadyExists);
    EXPECT_EQ(platform::moveFile("D:\\none", "D:\\c"), WinError::FileNotFound);
    // A missing folder on the target side is PathNotFound, whereas the missing source above is
    // FileNotFound.
    EXPECT_EQ(platform::moveFile("D:\\a", "D:\\none\\c"), WinError::PathNotFound);
    EXPECT_EQ(platform::moveFile("D:\\a", "D:\\c?"), WinError::InvalidName);
    EXPECT_EQ(platform::moveFile("D:\\", "D:\\x"), WinError::AccessDenied);
    EXPECT_EQ(platform::moveFile("D:\\a", "D:\\dir\\a"), WinError::Success);
    EXPECT_EQ(drives.readFile("D:\\dir\\a"), "1");
    EXPECT_EQ(drives.readFile("D:\\b"), "2");
}

// ---- The path of an absolute identifier ----

class PathOf : public Namespace {};

TEST_F(PathOf, FileSystemItemsHaveTheirPathVirtualOnesNone) {
    drives.makeTree("D:\\", {"a\\b\\", "home\\Desktop\\on desk\\"});
    char buffer[MAX_PATH + 1];
    EXPECT_TRUE(ns->GetPathFromIDList(parse("D:\\a\\b"), buffer));
    EXPECT_STREQ(buffer, "D:\\a\\b");
    EXPECT_TRUE(ns->GetPathFromIDList(parse("D:\\"), buffer));
    EXPECT_STREQ(buffer, "D:\\");
    Pidl computer = nullptr;
    ASSERT_EQ(ns->GetSpecialFolderLocation(0, CSIDL_DRIVES, &computer), S_OK);
    keep(computer);
    EXPECT_FALSE(ns->GetPathFromIDList(computer, buffer));
    EXPECT_STREQ(buffer, "");
    // The desktop is its folder on disk; its own entries lie there.
    Pidl desk = nullptr;
    ASSERT_EQ(ns->GetSpecialFolderLocation(0, CSIDL_DESKTOP, &desk), S_OK);
    keep(desk);
    EXPECT_TRUE(ns->GetPathFromIDList(desk, buffer));
    EXPECT_STREQ(buffer, "D:\\home\\Desktop");
    // The desktop answers for itself, named by the empty identifier.
    std::uint32_t kind = 0;
    EXPECT_EQ(name(*desktop, desk, SHGDN_NORMAL, &kind), "Desktop");
    EXPECT_EQ(kind, STRRET_WSTR);
    EXPECT_EQ(name(*desktop, desk, SHGDN_FORPARSING), "D:\\home\\Desktop");
    EXPECT_EQ(attributesOf(*desktop, desk) & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM),
              SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM);
    std::shared_ptr<EnumIdList> e;
    ASSERT_EQ(desktop->EnumObjects(0, SHCONTF_FOLDERS, &e), S_OK);
    Pidl id = nullptr;
    std::vector<std::string> paths;
    // The count may be left out only because one item is asked for at a time. Each identifier
    // belongs to the caller and is freed before the next call overwrites id.
    while (e->Next(1, &id, nullptr) == S_OK) {
        paths.push_back(ns->GetPathFromIDList(id, buffer) ? buffer : "-");
        idlFree(*alloc, id);
    }
    // The dash is My Computer, which has no path; D:\home is My Documents, since no Documents
    // folder exists yet.
    EXPECT_EQ(paths, (std::vector<std::string>{"-", "D:\\home", "D:\\home\\Desktop\\on desk"}));
}

struct LengthCase {
    const char* name;
    std::size_t length; // of the whole Windows path
    bool fits;
};

class PathLength : public PathOf, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(PathLength, TheBufferHoldsMaxPathCharacters) {
    // D:\ + 200 characters + \ + the rest.
    const std::size_t rest = GetParam().length - 3 - 200 - 1;
    // For a length of 260 the rest is 260 - 3 - 200 - 1 = 56. The path is split in two because one
    // host name usually may not exceed 255 bytes. A length below 204 would wrap around, as the
    // type is unsigned.
    const std::string path = "D:\\" + std::string(200, 'a') + "\\" + std::string(rest, 'b');
    drives.makeTree("D:\\", {path.substr(3) + "\\"});
    Pidl id = parse(path);
    ASSERT_TRUE(id);
    char buffer[MAX_PATH + 1];
    // Filled with x and no terminator, so the empty string expected for a path too long can only
    // come from the call.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    EXPECT_EQ(ns->GetPathFromIDList(id, buffer), GetParam().fits);
    EXPECT_EQ(std::string(buffer), GetParam().fits ? path : std::string());
}

// The limit lies between 260 and 261: the buffer takes 260 characters and the terminating zero.
INSTANTIATE_TEST_SUITE_P(Table, PathLength,
                         ::testing::Values(LengthCase{"259", 259, true},
                                           LengthCase{"260", 260, true},
                                           LengthCase{"261", 261, false},
                                           LengthCase{"300", 300, false}),
                         CaseName());

// ---- Special folders ----

TEST_F(PathOf, DocumentsFolderIsHomeUntilTheXdgFolderExists) {
    char buffer[MAX_PATH + 1];
    Pidl docs = nullptr;
    ASSERT_EQ(ns->GetSpecialFolderLocation(0, CSIDL_PERSONAL, &docs), S_OK);
    keep(docs);
    // My Documents is one item directly on the desktop, not a path through My Computer.
    EXPECT_EQ(idlCount(docs), 1u);
    EXPECT_TRUE(ns->GetPathFromIDList(docs, buffer));
    EXPECT_STREQ(buffer, "D:\\home");
    EXPECT_EQ(name(*desktop, docs, SHGDN_NORMAL), "My Documents");
    // No desktop folder yet: that special folder fails.
    Pidl none = nullptr;
    EXPECT_TRUE(Failed(ns->GetSpecialFolderLocation(0, CSIDL_DESKTOPDIRECTORY, &none)));
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(Failed(ns->GetSpecialFolderLocation(0, 6, &none))); // favourites: none here

    drives.makeTree("D:\\", {"home\\Documents\\letters\\", "home\\Desktop\\"});
    // The same identifier as before now gives another path, so the folder is looked up when asked
    // for and not fixed in docs.
    EXPECT_TRUE(ns->GetPathFromIDList(docs, buffer));
    EXPECT_STREQ(buffer, "D:\\home\\Documents");
    std::shared_ptr<ShellFolder> folder;
    ASSERT_EQ(desktop->BindToObject(docs, &folder), S_OK);
    EXPECT_EQ(names(*folder, SHCONTF_FOLDERS), (std::vector<std::string>{"letters"}));
    Pidl deskDir = nullptr;
    ASSERT_EQ(ns->GetSpecialFolderLocation(0, CSIDL_DESKTOPDIRECTORY, &deskDir), S_OK);
    keep(deskDir);
    EXPECT_TRUE(ns->GetPathFromIDList(deskDir, buffer));
    EXPECT_STREQ(buffer, "D:\\home\\Desktop");
}

TEST_F(PathOf, DesktopHoldsComputerDocumentsAndTheDesktopFolderEntries) {
    drives.makeTree("D:\\", {"home\\Desktop\\project\\", "home\\Desktop\\note.txt",
                             "home\\Desktop\\.secret\\"});
    // .secret is left out because the flags do not ask for hidden items.
    EXPECT_EQ(names(*desktop, SHCONTF_FOLDERS),
              (std::vector<std::string>{"My Computer", "My Documents", "project"}));
    EXPECT_EQ(names(*desktop, SHCONTF_NONFOLDERS), (std::vector<std::string>{"note.txt"}));
    // A desktop entry renames within the desktop folder.
    std::shared_ptr<EnumIdList> e;
    ASSERT_EQ(desktop->EnumObjects(0, SHCONTF_NONFOLDERS, &e), S_OK);
    Pidl note = nullptr;
    // note.txt is the only entry that is not a folder, so the first item is the right one.
    ASSERT_EQ(e->Next(1, &note, nullptr), S_OK);
    keep(note);
    EXPECT_EQ(attributesOf(*desktop, note) & SFGAO_CANRENAME, SFGAO_CANRENAME);
    Pidl renamed = nullptr;
    ASSERT_EQ(desktop->SetNameOf(0, note, u"todo.txt", 0, &renamed), S_OK);
    keep(renamed);
    EXPECT_EQ(name(*desktop, renamed, SHGDN_FORPARSING), "D:\\home\\Desktop\\todo.txt");
    EXPECT_TRUE(platform::fileExists("D:\\home\\Desktop\\todo.txt"));
}

TEST_F(PathOf, AnUnreadableDesktopFolderLeavesTheDesktopItsOwnItems) {
    drives.makeTree("D:\\", {"home\\Desktop\\project\\"});
    const std::string host = drives.host("D:\\home\\Desktop");
    // Only listing the desktop folder fails, so the missing project entry is down to that one
    // refusal, and the enumeration as a whole must still succeed.
    platform::setFaultHook([host](platform::FsOp op, const std::string& path) {
        return op == platform::FsOp::List && path == host ? WinError::AccessDenied
                                                          : WinError::Success;
    });
    EXPECT_EQ(names(*desktop, SHCONTF_FOLDERS),
              (std::vector<std::string>{"My Computer", "My Documents"}));
}

// ---- Icons ----

TEST_F(PathOf, IconIndexesByKind) {
    drives.makeTree("D:\\", {"dir\\", "file.txt"});
    Pidl desk = nullptr, computer = nullptr, docs = nullptr;
    ns->GetSpecialFolderLocation(0, CSIDL_DESKTOP, &desk);
    ns->GetSpecialFolderLocation(0, CSIDL_DRIVES, &computer);
    ns->GetSpecialFolderLocation(0, CSIDL_PERSONAL, &docs);
    keep(desk), keep(computer), keep(docs);
    EXPECT_EQ(ns->GetIconIndex(desk, false), icon::Desktop);
    EXPECT_EQ(ns->GetIconIndex(computer, false), icon::Computer);
    EXPECT_EQ(ns->GetIconIndex(docs, false), icon::Home);
    EXPECT_EQ(ns->GetIconIndex(parse("D:\\"), false), icon::Drive);
    EXPECT_EQ(ns->GetIconIndex(parse("D:\\dir"), false), icon::Folder);
    EXPECT_EQ(ns->GetIconIndex(parse("D:\\dir"), true), icon::FolderOpen);
    // The open flag changes the icon of a folder but not that of a file.
    EXPECT_EQ(ns->GetIconIndex(parse("D:\\file.txt"), true), icon::File);
    // A well-formed list with one item of four bytes, two for its size and two of data, then the
    // zero that ends it. The namespace does not know the item and answers -1.
    const std::uint8_t foreign[] = {4, 0, 9, 9, 0, 0};
    EXPECT_EQ(ns->GetIconIndex(foreign, false), -1);

    const auto images = ns->GetSystemImageList(0);
    ASSERT_TRUE(images);
    // An index from GetIconIndex is a position in this list, so there must be one picture for each
    // value below icon::Count.
    ASSERT_EQ(images->icons.size(), std::size_t(icon::Count));
    for (const QIcon& i : images->icons)
        EXPECT_FALSE(i.isNull());
    EXPECT_FALSE(images->sharedOverlay.isNull());
    EXPECT_FALSE(images->linkOverlay.isNull());
}

} // namespace
