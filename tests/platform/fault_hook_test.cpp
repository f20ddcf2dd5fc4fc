// Every operation asks the fault hook first, with its host path, and reports what it answers.
#include "case_name.h"
#include "platform/file_system.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <functional>

using platform::FsOp;
using platform::WinError;

namespace {

// One file operation, the kind of request it makes to the hook, and the call that runs it. A call
// returns the operation's own error code, so one test body serves them all.
struct HookCase {
    const char* name;
    FsOp op;
    const char* hostRelative; // the host path the hook must see, below D:'s root
    std::function<WinError()> call;
};

class FaultHook : public ::testing::TestWithParam<HookCase> {
  protected:
    void SetUp() override {
        root = drives.addDrive('D');
        // A closing backslash makes a folder and "name=text" a file. The empty folder is there for
        // removeFolder, which would otherwise have nothing it could remove.
        drives.makeTree("D:\\", {"dir\\", "dir\\f=data", "empty\\", "g=x"});
    }
    testsupport::TempDrives drives;
    std::string root;
};

// Fails one kind of request, then checks three things: the injected error comes back unchanged,
// the hook saw the expected host path, and the tree is untouched.
TEST_P(FaultHook, OperationReportsTheInjectedError) {
    const auto& c = GetParam();
    std::vector<std::string> seen;
    platform::setFaultHook([&](FsOp op, const std::string& host) {
        // Other kinds of request are let through, because an operation may make several. A write,
        // for instance, has to get past its open before the write request can be failed.
        if (op != c.op)
            return WinError::Success;
        seen.push_back(host);
        return WinError::IoDevice;
    });
    EXPECT_EQ(c.call(), WinError::IoDevice) << c.name;
    // Stops before front() is called on an empty list, which would be undefined.
    ASSERT_FALSE(seen.empty()) << c.name;
    // The first request of the chosen kind is compared, as an operation is free to ask more than
    // once.
    EXPECT_EQ(seen.front(), root + c.hostRelative) << c.name;
    // Removed before the checks below, since getFileAttributes would ask the hook as well and the
    // attributes row would make it fail.
    platform::setFaultHook({});
    // Nothing was done: the tree is as it was.
    EXPECT_EQ(drives.listTree("D:\\"),
              (std::vector<std::string>{"dir\\", "dir\\f", "empty\\", "g"}));
    EXPECT_EQ(drives.readFile("D:\\dir\\f"), "data");
    // Matters for the setAttributes row, whose effect would not show in the names or the contents.
    EXPECT_FALSE(platform::getFileAttributes("D:\\g").isReadOnly());
}

// The two atomic rows make the same call and fail it at different points, at the write and at the
// rename; in both the old contents must survive. The hook is given the path being replaced, and
// for replaceFile too it is the destination, /dir/f, not the source.
INSTANTIATE_TEST_SUITE_P(
    Table, FaultHook,
    ::testing::Values(HookCase{"attributes", FsOp::Attributes, "/dir/f",
                               [] { return platform::getFileAttributes("D:\\dir\\f").error; }},
                      HookCase{"list", FsOp::List, "/dir",
                               [] { return platform::DirListing("D:\\dir\\").error(); }},
                      HookCase{"createFolder", FsOp::CreateFolder, "/new",
                               [] { return platform::createFolder("D:\\new"); }},
                      HookCase{"removeFolder", FsOp::RemoveFolder, "/empty",
                               [] { return platform::removeFolder("D:\\empty"); }},
                      HookCase{"deleteFile", FsOp::DeleteFile, "/g",
                               [] { return platform::deleteFile("D:\\g"); }},
                      HookCase{"openRead", FsOp::OpenRead, "/dir/f",
                               [] {
                                   // Just a place for the contents; the row is about the error
                                   // returned.
                                   std::string s;
                                   return platform::readWholeFile("D:\\dir\\f", s);
                               }},
                      HookCase{"openWrite", FsOp::OpenWrite, "/dir/f",
                               [] { return platform::appendToFile("D:\\dir\\f", "x"); }},
                      HookCase{"write", FsOp::Write, "/dir/f",
                               [] {
                                   // The open must succeed for the row to mean anything. If it
                                   // fails, GenFailure is returned, which differs from the
                                   // injected IoDevice and so fails the test.
                                   platform::File f;
                                   if (f.open("D:\\dir\\f", platform::File::Mode::ReadWrite) !=
                                       WinError::Success)
                                       return WinError::GenFailure;
                                   // Four bytes, as many as "data": a write that got through would
                                   // show in the contents, though not in the size.
                                   return f.write("XXXX", 4);
                               }},
                      HookCase{"atomicWrite", FsOp::Write, "/dir/f",
                               [] { return platform::replaceFileAtomically("D:\\dir\\f", "new"); }},
                      HookCase{"atomicRename", FsOp::Rename, "/dir/f",
                               [] { return platform::replaceFileAtomically("D:\\dir\\f", "new"); }},
                      HookCase{"rename", FsOp::Rename, "/dir/f",
                               [] { return platform::replaceFile("D:\\g", "D:\\dir\\f"); }},
                      HookCase{"setAttributes", FsOp::SetAttributes, "/g",
                               [] { return platform::setReadOnly("D:\\g", true); }},
                      HookCase{"setTime", FsOp::SetTime, "/g",
                               [] {
                                   // The DOS date is packed as years since 1980, month and day, so
                                   // 40, 1 and 1 mean 1 January 2020; the 0 after it is midnight.
                                   // It is a valid time, so the error can come from the hook
                                   // alone.
                                   return platform::setLastWriteDosTime(
                                       "D:\\g",
                                       {static_cast<std::uint16_t>(40 << 9 | 1 << 5 | 1), 0});
                               }}),
    CaseName());

// Shows that the hook can pick by path as well as by operation, so that a fault can hit one file
// in the middle of a larger run.
TEST(FaultHookScope, OnlyTheChosenPathFails) {
    testsupport::TempDrives drives;
    const auto root = drives.addDrive('D');
    drives.makeTree("D:\\", {"a=1", "b=2"});
    platform::setFaultHook([&](FsOp op, const std::string& host) {
        return op == FsOp::DeleteFile && host == root + "/a" ? WinError::SharingViolation
                                                             : WinError::Success;
    });
    EXPECT_EQ(platform::deleteFile("D:\\a"), WinError::SharingViolation);
    // The same operation on another path, with the hook still installed.
    EXPECT_EQ(platform::deleteFile("D:\\b"), WinError::Success);
    platform::setFaultHook({});
    // Succeeds only if the refused delete left the file in place, and shows that the hook is
    // really gone.
    EXPECT_EQ(platform::deleteFile("D:\\a"), WinError::Success);
}

} // namespace
