#pragma once
#include <string>

// The trace log of the toolkit's file operations: a fixed file, read by nothing. When its
// drive is not mapped or its folder is missing, a trace write does nothing.
namespace toolkit {

inline constexpr const char* TraceLogPath = "d:\\hulp\\tracer.log";

// Whether a trace write would land: callers whose text costs work to build ask first.
[[nodiscard]] bool traceOn();

void tracewrite(const std::string& text);
void traceline(const std::string& text);
void traceint(long long n);

} // namespace toolkit
