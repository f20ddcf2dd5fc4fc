// Display names in every STRRET kind, parsing of Windows paths, and the order of CompareIDs.
#include "namespace_fixture.h"
#include "platform/case_name.h"
#include "platform/shell_items.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace nstest;

namespace {

// Checks how the namespace names, parses and orders items, using one small tree on a temporary D:
// drive. The path tests parse a Windows path into an identifier, then ask a folder for the item's
// name or for its order against another item. The tables run each case through one test body,
// asking the desktop with whole identifiers or a deeper folder with items relative to it. The
// volume label test stands apart, with its own drive map and its own mounts table.
class Names : public Namespace {
  protected:
    void SetUp() override {
        // A trailing backslash makes a folder and the text after = is the file's content, so f.txt
        // has 5 bytes and g.TXT has 1. The twins abc and ABC need a host file system that tells
        // case apart.
        drives.makeTree("D:\\", {"data\\sub\\deep\\", "data\\f.txt=12345", "data\\g.TXT=1",
                                 "data\\B\\", "data\\c\\", "data\\abc\\", "data\\ABC\\"});
    }
};

struct NameCase {
    const char* name;
    const char* path; // "" is My Computer
    std::uint32_t flags;
    std::string expected;
    std::uint32_t kind;
};

class DisplayNames : public Names, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DisplayNames, KindAndText) {
    const NameCase& c = GetParam();
    Pidl id = nullptr;
    if (std::string(c.path).empty()) {
        ASSERT_EQ(ns->GetSpecialFolderLocation(0, CSIDL_DRIVES, &id), S_OK);
        keep(id);
    } else {
        id = parse(c.path);
    }
    ASSERT_TRUE(id);
    // Asked of the item's own folder with its one relative item, as the tree asks.
    Pidl parent = keep(idlCopy(*alloc, id));
    // idlDropLast cuts the list in place, so it works on a copy and id keeps its last item for the
    // question below.
    idlDropLast(parent);
    std::shared_ptr<ShellFolder> folder = desktop;
    if (idlCount(id) > 1) {
        ASSERT_EQ(desktop->BindToObject(parent, &folder), S_OK);
    }
    // Preset to a value that is no STRRET kind, so the check fails if the call leaves it
    // unwritten.
    std::uint32_t kind = 99;
    EXPECT_EQ(name(*folder, lastItem(id), c.flags, &kind), c.expected);
    EXPECT_EQ(kind, c.kind);
}

// Plain item names are expected as an offset into the identifier, full paths and virtual folders
// as wide text, and drives as narrow text. SHGDN_INFOLDER cuts a parsing name to the last item,
// which brings it back to an offset.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayNames,
    ::testing::Values(
        NameCase{"virtual folder", "", SHGDN_NORMAL, "My Computer", STRRET_WSTR},
        NameCase{"virtual parsing", "", SHGDN_FORPARSING,
                 "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", STRRET_WSTR},
        NameCase{"drive", "D:\\", SHGDN_NORMAL, "Local Disk (D:)", STRRET_CSTR},
        NameCase{"drive parsing", "d:", SHGDN_FORPARSING, "D:\\", STRRET_CSTR},
        NameCase{"host root drive", "C:\\", SHGDN_NORMAL, "Local Disk (C:)", STRRET_CSTR},
        NameCase{"folder", "D:\\data\\sub", SHGDN_NORMAL, "sub", STRRET_OFFSET},
        NameCase{"folder in folder", "D:\\data\\sub", SHGDN_INFOLDER, "sub", STRRET_OFFSET},
        NameCase{"folder parsing", "D:\\data\\sub", SHGDN_FORPARSING, "D:\\data\\sub", STRRET_WSTR},
        NameCase{"folder parsing in folder", "D:\\data\\sub", SHGDN_FORPARSING | SHGDN_INFOLDER,
                 "sub", STRRET_OFFSET},
        NameCase{"file", "D:\\data\\f.txt", SHGDN_NORMAL, "f.txt", STRRET_OFFSET},
        NameCase{"file parsing", "D:\\data\\f.txt", SHGDN_FORPARSING, "D:\\data\\f.txt",
                 STRRET_WSTR},
        NameCase{"in a drive root", "D:\\data", SHGDN_FORPARSING, "D:\\data", STRRET_WSTR}),
    CaseName());

TEST_F(Names, SeveralItemsAskedOfTheDesktop) {
    Pidl id = parse("D:\\data\\sub\\deep");
    ASSERT_TRUE(id);
    std::uint32_t kind = 0;
    EXPECT_EQ(name(*desktop, id, SHGDN_FORPARSING, &kind), "D:\\data\\sub\\deep");
    // The offset points into the whole list asked about, at its last item's name.
    EXPECT_EQ(name(*desktop, id, SHGDN_NORMAL, &kind), "deep");
    EXPECT_EQ(kind, STRRET_OFFSET);
    // A lone item of a deeper folder (how a root's caption is asked) is named from its bytes.
    EXPECT_EQ(name(*desktop, lastItem(id), SHGDN_NORMAL), "deep");
    // The list holds five items: My Computer, D:, data, sub and deep. Three drops leave two, with
    // the drive last.
    Pidl drive = keep(idlCopy(*alloc, id));
    idlDropLast(drive);
    idlDropLast(drive);
    idlDropLast(drive);
    EXPECT_EQ(name(*desktop, lastItem(drive), SHGDN_NORMAL), "Local Disk (D:)");
}

TEST(DriveVolumes, LabelFromTheMountsTable) {
    testsupport::TempDrives drives;
    const std::string base = drives.base();
    fs::create_directories(base + "/labels");
    fs::create_directories(base + "/mnt/data");
    // Plain files stand in for the devices. The first gets both a label link and a mounts line,
    // the second only a mounts line.
    std::ofstream(base + "/dev-sdb1").put('x');
    std::ofstream(base + "/dev-sdc1").put('x');
    fs::create_symlink(base + "/dev-sdb1", base + "/labels/My\\x20Files");
    // Blanks separate the fields of a mounts line, so a blank inside a mount point is written as
    // octal \040, while the link above spells its blank as \x20. Both must be decoded to give
    // STICK X and My Files.
    std::ofstream(base + "/mounts") << base + "/dev-sdb1 " + base + "/mnt/data ext4 rw 0 0\n"
                                    << base + "/dev-sdc1 /media/user/STICK\\040X vfat rw 0 0\n";
    platform::DriveMap map = platform::drives();
    map.map('F', base + "/mnt/data");
    map.map('G', "/media/user/STICK X");
    map.map('H', base + "/labels");
    platform::installDriveMap(map);
    const auto f = platform::driveVolume('F', base + "/mounts", base + "/labels");
    EXPECT_EQ(f.label, "My Files");
    EXPECT_FALSE(f.removable);
    const auto g = platform::driveVolume('G', base + "/mounts", base + "/labels");
    EXPECT_EQ(g.label, "STICK X"); // no label link: the mount point's name
    EXPECT_TRUE(g.removable);
    const auto h = platform::driveVolume('H', base + "/mounts", base + "/labels");
    EXPECT_EQ(h.label, ""); // not a mount point
    EXPECT_EQ(platform::driveVolume('C', base + "/mounts", base + "/labels").label, "");
}

struct ParseCase {
    const char* name;
    const char* path;
    HRESULT result;
    std::string parsingName; // of the result, asked of the desktop
};

// Wraps a file system error as the HRESULT the namespace answers with; malformed paths give plain
// E_INVALIDARG instead.
HRESULT win(platform::WinError e) {
    return HresultFromWin32(static_cast<std::uint32_t>(e));
}

class Parsing : public Names, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(Parsing, WindowsPathsOnTheDesktop) {
    const ParseCase& c = GetParam();
    HRESULT hr = 0;
    Pidl id = parse(c.path, &hr);
    EXPECT_EQ(hr, c.result);
    if (c.result == S_OK) {
        ASSERT_TRUE(id);
        EXPECT_EQ(name(*desktop, id, SHGDN_FORPARSING), c.parsingName);
    } else {
        EXPECT_FALSE(id);
    }
}

// A missing last item gives FileNotFound, while a missing or unusable step before it gives
// PathNotFound. Dots are resolved in the text first: D:\data\x\..\sub\. succeeds although x does
// not exist. Item names must match in case, though the drive letter need not.
INSTANTIATE_TEST_SUITE_P(
    Table, Parsing,
    ::testing::Values(
        ParseCase{"folder", "D:\\data\\sub", S_OK, "D:\\data\\sub"},
        ParseCase{"trailing backslash", "D:\\data\\sub\\", S_OK, "D:\\data\\sub"},
        ParseCase{"slashes and lower drive", "d:/data/sub", S_OK, "D:\\data\\sub"},
        ParseCase{"dots resolve", "D:\\data\\x\\..\\sub\\.", S_OK, "D:\\data\\sub"},
        ParseCase{"drive alone", "D:", S_OK, "D:\\"},
        ParseCase{"my computer", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", S_OK,
                  "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"},
        ParseCase{"file", "D:\\data\\f.txt", S_OK, "D:\\data\\f.txt"},
        ParseCase{"missing item", "D:\\data\\none", win(platform::WinError::FileNotFound), ""},
        ParseCase{"missing folder on the way", "D:\\none\\x", win(platform::WinError::PathNotFound),
                  ""},
        ParseCase{"below a file", "D:\\data\\f.txt\\x", win(platform::WinError::PathNotFound), ""},
        ParseCase{"case differs", "D:\\DATA\\sub", win(platform::WinError::PathNotFound), ""},
        ParseCase{"unmapped drive", "Q:\\", win(platform::WinError::PathNotFound), ""},
        ParseCase{"relative", "data\\sub", E_INVALIDARG, ""},
        ParseCase{"drive relative", "D:data", E_INVALIDARG, ""},
        ParseCase{"network path", "\\\\server\\share", E_INVALIDARG, ""},
        ParseCase{"empty", "", E_INVALIDARG, ""}),
    CaseName());

TEST_F(Names, ParsingWithinAFolderAndValidation) {
    auto data = bind("D:\\data");
    ASSERT_TRUE(data);
    Pidl id = nullptr;
    std::uint32_t eaten = 0;
    // The flags go in as questions and come back as answers: deep is a folder without subfolders,
    // so only SFGAO_FOLDER is left.
    std::uint32_t attrs = SFGAO_VALIDATE | SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
    ASSERT_EQ(data->ParseDisplayName(0, u"sub\\deep", &eaten, &id, &attrs), S_OK);
    keep(id);
    EXPECT_EQ(idlCount(id), 2u);
    // Counts the characters used: 3 for sub, 1 for the backslash and 4 for deep.
    EXPECT_EQ(eaten, 8u);
    EXPECT_EQ(attrs, SFGAO_FOLDER);
    EXPECT_EQ(name(*data, id, SHGDN_FORPARSING), "D:\\data\\sub\\deep");
    for (const char16_t* bad : {u"..\\data", u"D:\\data\\sub", u"\\sub", u"none"})
        EXPECT_TRUE(Failed(data->ParseDisplayName(0, bad, nullptr, &id, nullptr)));
    // Links are not entered on the way.
    fs::create_directory_symlink(drives.host("D:\\data\\sub"), drives.host("D:\\data\\ln"));
    EXPECT_TRUE(Failed(data->ParseDisplayName(0, u"ln\\deep", nullptr, &id, nullptr)));
    EXPECT_EQ(data->ParseDisplayName(0, u"ln", nullptr, &id, nullptr), S_OK);
    keep(id);
}

struct OrderCase {
    const char* name;
    const char* a;
    const char* b;
    int column;
    int order; // -1, 0, 1
};

class Order : public Names, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(Order, CompareIDs) {
    const OrderCase& c = GetParam();
    // Ages f.txt by two hours so that the date case does not depend on how fast the tree was
    // written; the older file sorts first.
    fs::last_write_time(drives.host("D:\\data\\f.txt"),
                        fs::file_time_type::clock::now() - std::chrono::hours(2));
    Pidl a = parse(c.a);
    Pidl b = parse(c.b);
    ASSERT_TRUE(a && b);
    // CompareIDs puts its answer in the low 16 bits as a signed number: 0xFFFF reads as -1
    // although the HRESULT as a whole is a success.
    auto sign = [](HRESULT hr) {
        const auto low = static_cast<std::int16_t>(hr & 0xFFFF);
        return low < 0 ? -1 : low > 0 ? 1 : 0;
    };
    const HRESULT ab = desktop->CompareIDs(c.column, a, b);
    ASSERT_TRUE(Succeeded(ab));
    EXPECT_EQ(sign(ab), c.order);
    EXPECT_EQ(sign(desktop->CompareIDs(c.column, b, a)), -c.order);
    // The folder holding both answers the same for its own items.
    if (idlCount(a) == idlCount(b)) {
        auto folder = bind("D:\\data");
        // Four items mean My Computer, D:, data and one entry, so only then does D:\data hold
        // both.
        if (folder && idlCount(a) == 4) {
            EXPECT_EQ(sign(folder->CompareIDs(c.column, lastItem(a), lastItem(b))), c.order);
        }
    }
}

// A tie passes to the next rule: .txt and .TXT count as one type, so f comes before g by name.
// Paths of different depth are decided at the first level that differs: sub sorts after c,
// whatever lies below sub.
INSTANTIATE_TEST_SUITE_P(
    Table, Order,
    ::testing::Values(
        OrderCase{"same", "D:\\data\\sub", "D:\\data\\sub", 0, 0},
        OrderCase{"without regard to case", "D:\\data\\B", "D:\\data\\c", 0, -1},
        OrderCase{"case twins are two items", "D:\\data\\ABC", "D:\\data\\abc", 0, -1},
        OrderCase{"folders before files", "D:\\data\\sub", "D:\\data\\f.txt", 0, -1},
        OrderCase{"folders before files by size", "D:\\data\\sub", "D:\\data\\f.txt", 1, -1},
        OrderCase{"size", "D:\\data\\g.TXT", "D:\\data\\f.txt", 1, -1},
        OrderCase{"type ignores case, then name", "D:\\data\\f.txt", "D:\\data\\g.TXT", 2, -1},
        OrderCase{"date", "D:\\data\\f.txt", "D:\\data\\g.TXT", 3, -1},
        OrderCase{"a folder before what it holds", "D:\\data", "D:\\data\\sub", 0, -1},
        OrderCase{"deeper levels", "D:\\data\\sub\\deep", "D:\\data\\c", 0, 1},
        OrderCase{"drives", "D:\\", "E:\\", 0, -1}),
    CaseName());

} // namespace
