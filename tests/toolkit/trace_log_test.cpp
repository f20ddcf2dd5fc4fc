// The trace log: appended with CR LF, and silent when its drive or folder is missing.
#include "toolkit/trace_log.h"
#include "toolkit_fixture.h"

#include "platform/drive_map.h"

#include <filesystem>

using namespace toolkit;
namespace fs = std::filesystem;

namespace {

using TraceLog = ToolkitTest;

// traceline and traceint end the line, tracewrite does not; so the number -42 completes the line
// begun before it, and "open end" stays without CR LF.
TEST_F(TraceLog, AppendsLinesAndPieces) {
    traceline("first");
    tracewrite("fatal error with x, ioerror: ");
    traceint(-42);
    traceint(5);
    tracewrite("open end");
    EXPECT_EQ(traceText(), "first\r\nfatal error with x, ioerror: -42\r\n5\r\nopen end");
}

TEST_F(TraceLog, KeepsWhatTheLogHeld) {
    drives->writeFile("D:\\hulp\\tracer.log", "earlier\r\n");
    traceline("later");
    EXPECT_EQ(traceText(), "earlier\r\nlater\r\n");
}

TEST_F(TraceLog, MissingFolderIsNotCreated) {
    // fs::remove deletes a folder only when it is empty, so this must come before the first trace
    // call creates the log.
    fs::remove(drives->host("D:\\hulp"));
    traceline("nowhere");
    tracewrite("nowhere");
    traceint(1);
    EXPECT_TRUE(drives->listTree("D:\\").empty());
}

TEST_F(TraceLog, UnmappedDriveWritesNothing) {
    platform::DriveMap withoutD = platform::drives();
    withoutD.unmap('D');
    platform::installDriveMap(withoutD);
    traceline("nowhere");
    EXPECT_EQ(drives->listTree("E:\\"), std::vector<std::string>{});
    // D: is no longer mapped, so its folder is checked through the host path.
    EXPECT_TRUE(fs::is_empty(drives->hostRoot('D') + "/hulp"));
}

TEST_F(TraceLog, ALogThatIsAFolderIsLeftAlone) {
    // The closing backslash makes tracer.log a folder, which cannot be opened as a log.
    drives->makeTree("D:\\", {"hulp\\tracer.log\\"});
    traceline("ignored");
    EXPECT_EQ(drives->listTree("D:\\hulp"), (std::vector<std::string>{"tracer.log\\"}));
}

} // namespace
