#pragma once
#include "platform/file_system.h"
#include "test_support/scripted_dialogs.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Drive E: as a temporary folder, D: with the trace log's folder d:\hulp, scripted boxes and
// a beep counter; fault hook and beep handler are cleared afterwards.
class ToolkitTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The trace log's lines (CR LF ends each), and whether each ended with CR LF.
    std::vector<std::string> traceLines() const;
    std::string traceText() const;
    bool traceHas(const std::string& line) const;

    // Fails the given operation on one host path with the given error.
    void failOn(platform::FsOp op, const std::string& winPath,
                platform::WinError error = platform::WinError::AccessDenied);

    std::unique_ptr<testsupport::TempDrives> drives;
    testsupport::ScriptedDialogs dialogs;
    int beepCount = 0;
};
