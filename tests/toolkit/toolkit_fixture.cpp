/*
 * Gives each test fresh temporary drives, turns beeps into a count and reads the trace log back as
 * text or lines. Faults go through one platform-wide hook, so a second failOn replaces the first.
 */
#include "toolkit_fixture.h"

#include "platform/desktop.h"

#include <sstream>

void ToolkitTest::SetUp() {
    drives = std::make_unique<testsupport::TempDrives>();
    drives->addDrive('E');
    drives->addDrive('D');
    drives->makeTree("D:\\", {"hulp\\"});
    beepCount = 0;
    // The handler captures this fixture, so TearDown must clear it before the object goes.
    platform::setBeepHandler([this] { ++beepCount; });
}

void ToolkitTest::TearDown() {
    platform::setFaultHook({});
    platform::setBeepHandler({});
    drives.reset();
}

std::string ToolkitTest::traceText() const {
    return drives->readFile("D:\\hulp\\tracer.log");
}

std::vector<std::string> ToolkitTest::traceLines() const {
    const std::string text = traceText();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // Keeps a last piece without CR LF: "a\r\nb" gives "a" and "b", while "a\r\n" gives just
        // "a".
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool ToolkitTest::traceHas(const std::string& line) const {
    for (const auto& l : traceLines())
        if (l == line)
            return true;
    return false;
}

void ToolkitTest::failOn(platform::FsOp op, const std::string& winPath, platform::WinError error) {
    const std::string host = drives->host(winPath);
    platform::setFaultHook([=](platform::FsOp o, const std::string& h) {
        return (o == op && h == host) ? error : platform::WinError::Success;
    });
}
