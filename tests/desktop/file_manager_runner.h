#pragma once
#include "desktop/problem.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace desktop {
// How a problem shows in a failed expectation.
void PrintTo(const Problem& problem, std::ostream* out);
} // namespace desktop

// Test helpers that start a published folder verb the way each file manager does, against a
// stand-in program that records its arguments.
namespace desktoptest {

// A temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
bool exists(const std::string& path);
std::string parentOf(const std::string& path);

// Writes a program at path that stores its argv[0..] as NUL-ended records in the file named
// by the environment variable VEK_ARGV_RECORD.
void writeStandIn(const std::string& path);
std::vector<std::string> readRecord(const std::string& recordPath);

// Runs argv[0] (an absolute path, no PATH search) in folder cwd with extra environment
// variables; answers the exit status, or -1 when the process did not end normally.
int run(const std::vector<std::string>& argv, const std::string& cwd,
        const std::map<std::string, std::string>& env = {});

// The readers' own rules for the command lines.
std::string keyFileUnescape(const std::string& value);
// The Exec value of a key in a group of a key file ("" when missing).
std::string keyFileValue(const std::string& text, const std::string& group, const std::string& key);
// Splits a desktop-entry Exec value; %f and %F become folder as one argument, %% a %.
std::vector<std::string> desktopExecArgs(const std::string& exec, const std::string& folder);
// The shell-like splitting of GLib's command-line parser (quotes and backslashes, no
// expansion of any kind).
std::vector<std::string> glibShellSplit(const std::string& commandLine);
// file:// URI of a local path, escaped as GLib escapes file names.
std::string fileUri(const std::string& path);
// GLib's shell quoting: single quotes, ' as '\''.
std::string shellQuote(const std::string& s);
// The decoded text of element child inside the <action> whose <unique-id> is id ("" none).
std::string ucaActionField(const std::string& xml, const std::string& id, const std::string& child);

} // namespace desktoptest
