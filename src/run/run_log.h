#pragma once
#include "platform/file_system.h"

#include <string>

namespace run {

// The run log as a run writes it: the file is held open from its first line to the end of the
// run, and each line is written to it at once, so the file always holds every line reported so
// far. Each line goes to the file its path names at that moment: a file removed, renamed away
// or replaced since the last line is let go, and the line goes to the file at the path
// (created when missing), as when the log was opened anew for every line.
class RunLog {
  public:
    // Appends text and CR LF to the log at path. The errors are those of opening the file for
    // appending (a missing file is created) and of writing to it; after a failure the file is
    // let go, so that the next line tries afresh.
    [[nodiscard]] platform::WinError addLine(const std::string& path, const std::string& text);
    // Lets the file go; the next line opens it again.
    void close();

    // Closes the log when a run returns, however it returns.
    class HeldForRun {
      public:
        explicit HeldForRun(RunLog& log) : m_log(log) {}
        ~HeldForRun() { m_log.close(); }
        HeldForRun(const HeldForRun&) = delete;
        HeldForRun& operator=(const HeldForRun&) = delete;

      private:
        RunLog& m_log;
    };

  private:
    platform::File m_file;
    std::string m_path; // the Windows path m_file was opened by
    std::string m_line; // the line with its CR LF, kept to spare an allocation per line
};

} // namespace run
