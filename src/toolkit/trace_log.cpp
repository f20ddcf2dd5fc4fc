#include "toolkit/trace_log.h"

#include "platform/file_system.h"

namespace toolkit {

namespace {

constexpr const char* TraceFolder = "d:\\hulp";

// Nothing reads the trace log and no caller looks at a trace write: when its drive or folder
// is missing, or the write fails, the text is dropped. The folder is never created here.
void appendTrace(const std::string& bytes) {
    if (!traceOn())
        return;
    (void)platform::appendToFile(TraceLogPath, bytes);
}

} // namespace

bool traceOn() {
    return platform::folderExists(TraceFolder);
}

void tracewrite(const std::string& text) {
    appendTrace(text);
}

void traceline(const std::string& text) {
    appendTrace(text + "\r\n");
}

void traceint(long long n) {
    traceline(std::to_string(n));
}

} // namespace toolkit
