/*
 * Opens the run log through the desktop's opener and, when that fails soon after starting, offers
 * a plain window with the log's text. view() does not wait for the opener to end: the exit code
 * arrives later on a waiting thread, which filters it and queues the question to the application's
 * thread. What the question needs lives in a shared block that the callback holds only weakly, so
 * a destroyed LogViewer silences it. A failure to start at all is told directly by view().
 */
#include "log_viewer.h"

#include "platform/desktop.h"
#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "stored/state_folder.h"
#include "toolkit/myfiletools.h"
#include "ui/qt_text.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

struct LogViewer::Shared {
    platform::DialogService* dialogs = nullptr;
    std::function<void(const std::string&)> showOwnViewer;
};

namespace {

// What xdg-open's exit codes mean, in the user's words.
std::string openerReason(int exitCode) {
    switch (exitCode) {
    case 1:
        return "the opener did not understand its command line";
    case 2:
        return "the opener found no file there";
    case 3:
        return "a program the opener needs is not installed";
    case 4:
        return "the program it chose to show the file failed";
    default:
        // Shells report a program killed by signal N as 128 + N, so 139 reads as signal 11.
        if (exitCode > 128)
            return "it was ended by signal " + std::to_string(exitCode - 128);
        return "it ended with code " + std::to_string(exitCode);
    }
}

void showOwnWindow(const std::string& logPath) {
    makeLogWindow(logPath, QApplication::activeWindow())->exec();
}

// On the window thread: the box, and the viewer of our own when the user asks for it.
void tellFailure(platform::DialogService& dialogs,
                 const std::function<void(const std::string&)>& showOwnViewer,
                 const std::string& logPath, int exitCode) {
    if (!dialogs.askYesNo(platform::MsgKind::Error, openerFailureText(logPath, exitCode)))
        return;
    if (showOwnViewer)
        showOwnViewer(logPath);
    else
        showOwnWindow(logPath);
}

} // namespace

std::string openerFailureText(const std::string& logPath, int exitCode) {
    return "The log file could not be shown: the desktop's opener (xdg-open) failed, because " +
           openerReason(exitCode) + ". The log file is " + logPath +
           ". Show it in a window of Vekador instead?";
}

LogViewer::LogViewer(platform::DialogService& dialogs) : m_shared(std::make_shared<Shared>()) {
    m_shared->dialogs = &dialogs;
}

LogViewer::~LogViewer() = default;

void LogViewer::setShowOwnViewer(std::function<void(const std::string&)> show) {
    m_shared->showOwnViewer = std::move(show);
}

void LogViewer::view(const std::string& loglocation) {
    const std::string path = stored::runLogPath(loglocation);
    // Taken before the opener starts, so the time covers its whole run. The window is copied too,
    // since the callback may outlive this object.
    const auto started = std::chrono::steady_clock::now();
    const std::chrono::milliseconds window = m_failureWindow;
    std::weak_ptr<Shared> owner = m_shared;
    // Called on the thread that waited for the opener: the box is handed to the window thread.
    auto ended = [owner, path, started, window](int exitCode) {
        // With the default of 15 seconds a failure after 3 seconds is told, one after 20 is not.
        if (exitCode == 0 || std::chrono::steady_clock::now() - started > window)
            return;
        // The application object may be gone when a late opener ends; then there is no thread to
        // show a box on.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [owner, path, exitCode] {
                // Locked on the window thread and held during the box, so the shared block stays
                // alive while the user answers, even if the LogViewer goes meanwhile.
                if (const auto shared = owner.lock())
                    tellFailure(*shared->dialogs, shared->showOwnViewer, path, exitCode);
            },
            Qt::QueuedConnection);
    };
    const platform::WinError error = platform::shellOpenWatched(path, std::move(ended));
    if (!platform::succeeded(error))
        toolkit::errormsg(*m_shared->dialogs, toolkit::shellopenErrorText(path, error));
}

// The caller owns the window; its widgets are its Qt children and go with it. A log that cannot be
// read still gives a window, which says so in place of the text.
std::unique_ptr<QDialog> makeLogWindow(const std::string& logPath, QWidget* parent) {
    auto window = std::make_unique<QDialog>(parent);
    window->setObjectName(QStringLiteral("LogViewF"));
    window->setWindowTitle(QStringLiteral("Log file: ") + ui::q(logPath));
    window->setSizeGripEnabled(true);
    window->resize(760, 520);
    auto* box = new QVBoxLayout(window.get());
    auto* text = new QPlainTextEdit(window.get());
    text->setObjectName(QStringLiteral("LogM"));
    text->setAccessibleName(QStringLiteral("Log file"));
    text->setReadOnly(true);
    // Comes after setReadOnly, which sets these flags itself; the keyboard flag lets the text be
    // selected without a mouse.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    std::string bytes;
    if (platform::succeeded(platform::readWholeFile(logPath, bytes))) {
        QString shown = ui::q(bytes);
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text->setPlainText(shown);
    } else {
        text->setPlainText(QStringLiteral("The log file ") + ui::q(logPath) +
                           QStringLiteral(" cannot be read."));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window.get());
    buttons->setObjectName(QStringLiteral("buttons"));
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("CloseB"));
    close->setAccessibleName(QStringLiteral("Close"));
    // Close has the reject role in the button box, so its click arrives as rejected() and ends
    // exec().
    QObject::connect(buttons, &QDialogButtonBox::rejected, window.get(), &QDialog::reject);
    box->addWidget(text, 1);
    box->addWidget(buttons);
    text->setFocus();
    return window;
}

} // namespace app
