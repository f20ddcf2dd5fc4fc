// Enumeration flags and the attributes of the items listed, on temporary drives.
#include "namespace_fixture.h"
#include "platform/case_name.h"
#include "platform/file_system.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace nstest;

namespace {

// Checks what a shell folder lists and which attribute bits it reports, against a small real tree
// on drive D. Tests turn a Windows path into an identifier or a bound folder with the base
// fixture's helpers, enumerate or query it, and often change the disk in between to see which
// answers are fresh and which are fixed in the identifier. Two tables cover the enumeration flags
// and the attribute bits. Identifiers from parse are freed by the fixture, while those from Next
// are freed by the test that fetched them.
class Listing : public Namespace {
  protected:
    void SetUp() override {
        drives.makeTree("D:\\",
                        {"data\\sub\\", "data\\empty\\", "data\\.cache\\", "data\\f.txt=12345",
                         "data\\.hidden", "files\\a", "files\\b", "hiddenonly\\.git\\"});
        fs::create_directory_symlink(drives.host("D:\\data\\sub"), drives.host("D:\\data\\ln"));
        // A host name holding "\" cannot be named by a Windows path.
        std::ofstream(drives.host("D:\\data") + "/back\\slash").put('x');
    }
    // Takes its argument by value, so the caller's list keeps its order.
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
};

struct FlagCase {
    const char* name;
    std::uint32_t flags;
    std::vector<std::string> expected; // sorted
};

// Takes the tree from Listing and the row from the parameter interface; SetUp runs anew for each
// row.
class EnumFlags : public Listing, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(EnumFlags, ListsWhatTheFlagsAskFor) {
    auto folder = bind("D:\\data");
    ASSERT_TRUE(folder);
    EXPECT_EQ(sorted(names(*folder, GetParam().flags)), GetParam().expected);
}

// The file named back\slash is in no row, so it must stay out of every listing, even the one that
// asks for everything. Hidden items are the names with a leading dot. INCLUDEHIDDEN only widens a
// request for folders or nonfolders, so alone it gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Table, EnumFlags,
    ::testing::Values(
        FlagCase{"folders", SHCONTF_FOLDERS, {"empty", "sub"}},
        FlagCase{"nonfolders (a link is one)", SHCONTF_NONFOLDERS, {"f.txt", "ln"}},
        FlagCase{"both", SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, {"empty", "f.txt", "ln", "sub"}},
        FlagCase{
            "hidden folders", SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, {".cache", "empty", "sub"}},
        FlagCase{"everything",
                 SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                 {".cache", ".hidden", "empty", "f.txt", "ln", "sub"}},
        FlagCase{"hidden alone lists nothing", SHCONTF_INCLUDEHIDDEN, {}}),
    CaseName());

// Folders listed alone come in the order CompareIDs gives them in column 0 (a sort by the
// same order finds nothing to do): names folded A to Z, names past 8 bytes, bytes above 127,
// names equal but for case, hidden names.
TEST_F(Listing, FoldersComeInTheOrderOfTheirComparison) {
    drives.makeTree("D:\\order", {"b\\", "B2\\", "a\\", "Zeta\\", "alpha-long-name-1\\",
                                  "alpha-long-name-0\\", "ALPHA-long-name-05\\", "\xc3\xa4\\",
                                  "Abc\\", "abc\\", "~tilde\\", "alpha-lo\\", ".dot\\", "file"});
    // A link to a folder counts as a nonfolder, so it must not show up in the folder listing
    // below.
    fs::create_directory_symlink(drives.host("D:\\order\\a"), drives.host("D:\\order\\link"));
    auto folder = bind("D:\\order");
    ASSERT_TRUE(folder);
    std::shared_ptr<EnumIdList> e;
    ASSERT_EQ(folder->EnumObjects(0, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, &e), S_OK);
    std::vector<Pidl> ids;
    // The identifiers are kept, not freed in the loop, because neighbours are compared afterwards.
    for (Pidl id = nullptr; e->Next(1, &id, nullptr) == S_OK;)
        ids.push_back(id);
    // Fourteen names were made; "file" is no folder, which leaves 13, and the link adds none.
    EXPECT_EQ(ids.size(), 13u);
    // CompareIDs carries its answer in the low 16 bits as a signed number, so 0xFFFF means -1 and
    // "comes before". The cast to 16 bits brings the sign back. The test is strict: a 0 would mean
    // that two different names, such as "Abc" and "abc", compare as equal.
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_LT(static_cast<std::int16_t>(folder->CompareIDs(0, ids[i - 1], ids[i]) & 0xFFFF), 0)
            << name(*folder, ids[i - 1], 0) << " before " << name(*folder, ids[i], 0);
    for (Pidl id : ids)
        idlFree(*alloc, id);
}

TEST_F(Listing, NextGivesOneItemAtATimeAndResetStartsAgain) {
    auto folder = bind("D:\\files");
    ASSERT_TRUE(folder);
    std::shared_ptr<EnumIdList> e;
    ASSERT_EQ(folder->EnumObjects(0, SHCONTF_NONFOLDERS, &e), S_OK);
    // Three slots: two for the items of the folder, the third for the item fetched again after
    // Reset.
    Pidl ids[3] = {};
    std::uint32_t fetched = 0;
    EXPECT_EQ(e->Next(1, ids, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
    // Asking for three with one left still delivers that one: S_FALSE means fewer than asked, not
    // nothing, so the count has to be read as well.
    EXPECT_EQ(e->Next(3, ids + 1, &fetched), S_FALSE); // only one left
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(e->Next(1, ids + 2, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // Sorted, so the test does not depend on the order in which the two files are listed.
    EXPECT_EQ(sorted({name(*folder, ids[0], 0), name(*folder, ids[1], 0)}),
              (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(e->Reset(), S_OK);
    // The count may be left out when a single item is asked for, as S_OK alone then says that it
    // came.
    EXPECT_EQ(e->Next(1, ids + 2, nullptr), S_OK);
    for (Pidl p : ids)
        idlFree(*alloc, p);
}

TEST_F(Listing, AFolderThatCannotBeListedFailsItsEnumeration) {
    auto folder = bind("D:\\data");
    ASSERT_TRUE(folder);
    // The folder is removed after it was bound, so the failure has to come from the enumeration
    // and not from bind.
    fs::remove_all(drives.host("D:\\data"));
    std::shared_ptr<EnumIdList> e;
    EXPECT_EQ(folder->EnumObjects(0, SHCONTF_FOLDERS, &e),
              HresultFromWin32(static_cast<std::uint32_t>(platform::WinError::PathNotFound)));
    // On failure no enumerator is handed out, not even an empty one that would look like an empty
    // folder.
    EXPECT_FALSE(e);

    const std::string host = drives.host("D:\\files");
    // Only listing this one folder fails; Success lets other operations go on as usual. The path
    // is captured by value, so the hook does not depend on the local string.
    platform::setFaultHook([host](platform::FsOp op, const std::string& path) {
        return op == platform::FsOp::List && path == host ? platform::WinError::NotReady
                                                          : platform::WinError::Success;
    });
    // Binding succeeds with the hook in place, so the error must come out of EnumObjects, with its
    // own code rather than a general one.
    auto files = bind("D:\\files");
    ASSERT_TRUE(files);
    EXPECT_EQ(files->EnumObjects(0, SHCONTF_NONFOLDERS, &e),
              HresultFromWin32(static_cast<std::uint32_t>(platform::WinError::NotReady)));
}

TEST_F(Listing, MyComputerHoldsOneDrivePerMappedLetter) {
    auto computer = std::shared_ptr<ShellFolder>();
    Pidl id = nullptr;
    ASSERT_EQ(ns->GetSpecialFolderLocation(0, CSIDL_DRIVES, &id), S_OK);
    keep(id);
    ASSERT_EQ(desktop->BindToObject(id, &computer), S_OK);
    // Compared without sorting: the drives have to come in the order of their letters.
    EXPECT_EQ(names(*computer, SHCONTF_FOLDERS),
              (std::vector<std::string>{"Local Disk (C:)", "Local Disk (D:)", "Local Disk (E:)"}));
    EXPECT_TRUE(names(*computer, SHCONTF_NONFOLDERS).empty());
}

// Bits named in neither set nor clear are left open, so a row states only what matters to it.
struct AttrCase {
    const char* name;
    const char* path;
    std::uint32_t set;   // bits that must be set
    std::uint32_t clear; // bits that must be clear
};

class Attributes : public Listing, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(Attributes, BitsOfTheItem) {
    // Done for every row, though only the read-only file row is about this file.
    ASSERT_EQ(platform::setReadOnly("D:\\files\\a", true), platform::WinError::Success);
    Pidl id = parse(GetParam().path);
    ASSERT_TRUE(id) << GetParam().path;
    // The absolute identifier is asked of the desktop, the root it is relative to. READONLY is
    // added to the usual query mask by hand.
    const std::uint32_t bits = attributesOf(*desktop, id, SFGAO_TREE_QUERY | SFGAO_READONLY);
    EXPECT_EQ(bits & GetParam().set, GetParam().set) << std::hex << bits;
    EXPECT_EQ(bits & GetParam().clear, 0u) << std::hex << bits;
}

// The bits that drives and real folders share in the rows below.
constexpr std::uint32_t FsFolder = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;

// HASSUBFOLDER follows real subfolders only: files do not set it, a hidden subfolder does. A drive
// cannot be renamed through its item. The link row shows that a link takes none of the folder bits
// of its target, though it points to a folder with D:\data\sub.
INSTANTIATE_TEST_SUITE_P(
    Table, Attributes,
    ::testing::Values(
        AttrCase{"drive", "D:\\", FsFolder | SFGAO_HASSUBFOLDER, SFGAO_CANRENAME | SFGAO_LINK},
        AttrCase{"folder with a subfolder", "D:\\data",
                 FsFolder | SFGAO_HASSUBFOLDER | SFGAO_CANRENAME, SFGAO_HIDDEN | SFGAO_LINK},
        AttrCase{"empty folder", "D:\\data\\empty", FsFolder | SFGAO_CANRENAME, SFGAO_HASSUBFOLDER},
        AttrCase{"folder of files only", "D:\\files", FsFolder, SFGAO_HASSUBFOLDER},
        AttrCase{"hidden subfolders count", "D:\\hiddenonly", FsFolder | SFGAO_HASSUBFOLDER, 0},
        AttrCase{"hidden folder", "D:\\data\\.cache", FsFolder | SFGAO_HIDDEN, 0},
        AttrCase{"file", "D:\\data\\f.txt", SFGAO_FILESYSTEM | SFGAO_CANRENAME,
                 SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_READONLY},
        AttrCase{"read-only file", "D:\\files\\a", SFGAO_FILESYSTEM | SFGAO_READONLY, 0},
        AttrCase{"link to a folder is no folder", "D:\\data\\ln",
                 SFGAO_FILESYSTEM | SFGAO_LINK | SFGAO_CANRENAME,
                 SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR}),
    CaseName());

// HASSUBFOLDER is the disk's answer at the time it is asked, also for items of a listing
// made before the folder changed.
TEST_F(Listing, SubfoldersAsTheDiskHasThemWhenAsked) {
    auto root = bind("D:\\");
    ASSERT_TRUE(root);
    std::shared_ptr<EnumIdList> e;
    ASSERT_EQ(root->EnumObjects(0, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, &e), S_OK);
    std::vector<std::string> withSubfolders;
    Pidl id = nullptr;
    while (e->Next(1, &id, nullptr) == S_OK) {
        if (attributesOf(*root, id) & SFGAO_HASSUBFOLDER)
            withSubfolders.push_back(name(*root, id, 0));
        idlFree(*alloc, id);
    }
    // The fixture's own home and config folders are on this drive too, and are absent here because
    // they hold no subfolders.
    EXPECT_EQ(sorted(withSubfolders), (std::vector<std::string>{"data", "hiddenonly"}));
    // The identifier is made before the subfolder exists, so the bit checked below cannot have
    // been stored in it.
    Pidl files = parse("D:\\files");
    drives.makeTree("D:\\files", {"now\\"});
    // GetAttributesOf wants an identifier relative to the folder asked; root is D:\, so the last
    // item of the absolute one fits.
    EXPECT_EQ(attributesOf(*root, lastItem(files)) & SFGAO_HASSUBFOLDER, SFGAO_HASSUBFOLDER);
}

TEST_F(Listing, MyComputerIsAVirtualFolderAboveTheFileSystem) {
    Pidl computer = nullptr;
    ASSERT_EQ(ns->GetSpecialFolderLocation(0, CSIDL_DRIVES, &computer), S_OK);
    keep(computer);
    const std::uint32_t bits = attributesOf(*desktop, computer);
    // My Computer is above file system items without being one: FILESYSANCESTOR is set, while
    // FILESYSTEM must be clear.
    EXPECT_EQ(bits & (SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER),
              SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER);
    EXPECT_EQ(bits & (SFGAO_FILESYSTEM | SFGAO_CANRENAME), 0u);
}

TEST_F(Listing, ReadOnlyParentTakesAwayRenaming) {
    // The folder is made read-only, not the file: renaming changes the entry in the parent.
    ASSERT_EQ(platform::setReadOnly("D:\\files", true), platform::WinError::Success);
    Pidl id = parse("D:\\files\\a");
    ASSERT_TRUE(id);
    EXPECT_EQ(attributesOf(*desktop, id) & SFGAO_CANRENAME, 0u);
}

TEST_F(Listing, SeveralItemsAnswerTheBitsAllShare) {
    auto folder = bind("D:\\data");
    ASSERT_TRUE(folder);
    Pidl sub = parse("D:\\data\\sub");
    Pidl file = parse("D:\\data\\f.txt");
    const CPidl items[] = {lastItem(sub), lastItem(file)};
    // The mask goes in as the bits asked for and comes back as the bits all items have. FOLDER is
    // true of sub but not of f.txt, so it drops out, while FILESYSTEM and CANRENAME hold for both.
    std::uint32_t bits = SFGAO_TREE_QUERY;
    ASSERT_EQ(folder->GetAttributesOf(2, items, &bits), S_OK);
    EXPECT_EQ(bits & (SFGAO_FILESYSTEM | SFGAO_CANRENAME), SFGAO_FILESYSTEM | SFGAO_CANRENAME);
    EXPECT_EQ(bits & SFGAO_FOLDER, 0u);
}

TEST_F(Listing, ValidateFailsForAnItemThatWent) {
    auto folder = bind("D:\\data");
    Pidl file = parse("D:\\data\\f.txt");
    ASSERT_TRUE(folder && file);
    // The identifier was parsed while the file existed; from here on it names something that is
    // gone.
    fs::remove(drives.host("D:\\data\\f.txt"));
    const CPidl item = lastItem(file);
    std::uint32_t bits = SFGAO_FILESYSTEM;
    EXPECT_EQ(folder->GetAttributesOf(1, &item, &bits), S_OK); // without validation
    // The call writes its answer into bits, so the request is set again in full before the second
    // call.
    bits = SFGAO_FILESYSTEM | SFGAO_VALIDATE;
    EXPECT_TRUE(Failed(folder->GetAttributesOf(1, &item, &bits)));
}

// A folder's identifier keeps its bytes while its contents change; a rename changes them.
TEST_F(Listing, IdentifiersHoldNoTimesOrCounts) {
    auto root = bind("D:\\");
    ASSERT_TRUE(root);
    auto bytesOf = [&](const std::string& wanted) {
        std::shared_ptr<EnumIdList> e;
        root->EnumObjects(0, SHCONTF_FOLDERS, &e);
        Pidl id = nullptr;
        std::vector<std::uint8_t> found;
        while (e->Next(1, &id, nullptr) == S_OK) {
            // The bytes are copied before the identifier is freed. The extra 2 takes in the zero
            // size that ends the list, which idlSize leaves out.
            if (name(*root, id, 0) == wanted)
                found.assign(id, id + idlSize(id) + 2);
            idlFree(*alloc, id);
        }
        return found;
    };
    const auto before = bytesOf("data");
    // An empty result means the folder was not found; two such results would be equal and prove
    // nothing.
    ASSERT_FALSE(before.empty());
    drives.makeTree("D:\\data", {"new\\", "more.txt=x"});
    // Moves the time far enough that it surely differs from the one at the first listing.
    fs::last_write_time(drives.host("D:\\data"),
                        fs::file_time_type::clock::now() + std::chrono::hours(5));
    EXPECT_EQ(bytesOf("data"), before);
    // The new name differs only in case, which is already enough to change the identifier.
    fs::rename(drives.host("D:\\data"), drives.host("D:\\Data"));
    EXPECT_NE(bytesOf("Data"), before);
}

} // namespace
