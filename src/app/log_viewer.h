#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QDialog;
class QWidget;

namespace platform {
class DialogService;
}

namespace app {

// Log file > View: the run log opened through the desktop's opener. An opener that fails soon
// after its start (xdg-open handing the log to a program that cannot show it) is told in a box
// that gives the reason and the log's path and offers the program's own read-only viewer. The
// box comes on the window thread, after the command has returned; an owner that is gone by
// then shows nothing.
class LogViewer {
  public:
    explicit LogViewer(platform::DialogService& dialogs);
    ~LogViewer();
    LogViewer(const LogViewer&) = delete;
    LogViewer& operator=(const LogViewer&) = delete;

    void view(const std::string& loglocation);

    // An opener that ends with a failure later than this counts as the viewer the user has
    // closed, not as a failed start.
    void setFailureWindow(std::chrono::milliseconds window) { m_failureWindow = window; }
    // Shows the log in the viewer of our own (tests record it instead).
    void setShowOwnViewer(std::function<void(const std::string& logPath)> show);

  private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::chrono::milliseconds m_failureWindow{std::chrono::seconds(15)};
};

// The box's text for an opener that ended with exitCode.
std::string openerFailureText(const std::string& logPath, int exitCode);

// The read-only window that shows a log file's text, named "LogViewF", its text "LogM".
std::unique_ptr<QDialog> makeLogWindow(const std::string& logPath, QWidget* parent = nullptr);

} // namespace app
