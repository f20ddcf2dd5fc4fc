#pragma once
#include "progress_view.h"
#include "report_view.h"
#include "run_engine.h"
#include "run_host.h"
#include "run_loader.h"

#include <QColor>
#include <QDialog>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;

namespace ui {
class EscapeKeyState;
}

// The run window: the source items, on the same lines their destination folders, the report
// with the run's progress under it, and the buttons. It carries out one run at most, shown
// modally, and any number of previews before it; the run itself is the engine's, the window is
// its host. Every control bears its name as its object name.
class TRunF : public QDialog, private run::RunHost {
    Q_OBJECT
  public:
    explicit TRunF(run::MainWindowLink& link, QWidget* parent = nullptr);
    ~TRunF() override;

    QListWidget* srcLB = nullptr;
    QListWidget* destLB = nullptr;
    QPlainTextEdit* RunM = nullptr;
    QPushButton* RunB = nullptr;
    QPushButton* PreviewB = nullptr;
    QPushButton* cancelB = nullptr;
    QCheckBox* LogCB = nullptr;
    QMenu* PopupMenuLog = nullptr;
    QAction* View1 = nullptr;
    QRadioButton* RadioB1 = nullptr;
    QRadioButton* RadioB2 = nullptr;
    QRadioButton* RadioB3 = nullptr;
    QToolButton* HelpB = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* vekfnL = nullptr;
    QLabel* sourceL = nullptr;
    QLabel* destL = nullptr;
    QLabel* repL = nullptr;
    QProgressBar* progressPB = nullptr;
    QLabel* progressL = nullptr;

    // Adds one source item and its destination folder on the same line of both lists.
    void addItem(const std::string& source, const std::string& destination);
    void setProjectLabel(const std::string& text);

    run::RunOutcome run(const std::string& path);
    // The same run as a dry run (no log): the report shows what the run would do; nothing on
    // disk changes, and the window is loaded again afterwards. Escape stops it as it stops a
    // run.
    run::RunOutcome preview(const std::string& path);
    void report(const std::string& text, run::ReportLevel level) { m_engine.report(text, level); }
    void addlnlog(const std::string& text, const std::string& logPath) {
        m_engine.addlnlog(text, logPath);
    }
    void processnoodstop() { m_engine.processnoodstop(); }
    void copyltor(const std::string& source, const std::string& destination) {
        m_engine.copyltor(source, destination);
    }
    void deletesupr(const std::string& source, const std::string& destination) {
        m_engine.deletesupr(source, destination);
    }

    // The run's progress as the engine tells it (per folder): shown at the window's own pace.
    void progress(const run::RunProgress& progress) override;
    // How often the progress widgets change at most (the last report of a run shows at once).
    void setProgressInterval(std::chrono::milliseconds interval) {
        m_progressView->setInterval(interval);
    }

    // The outcome of the run, when one was started (a preview is no run).
    [[nodiscard]] bool hasRun() const { return m_hasRun; }
    [[nodiscard]] run::RunOutcome outcome() const { return m_outcome; }
    // The rows the report window shows, brought up to date first.
    int reportRows();
    // How often the window's waiting input is handled during a walk (Escape is looked at on
    // every call all the same, as the key state seen so far).
    void setInputInterval(std::chrono::milliseconds interval) { m_inputInterval = interval; }

    void done(int result) override;

  public slots:
    void RunBClick();
    void PreviewBClick();
    void cancelBClick();
    void LogCBClick();
    void HelpBClick();
    void View1Click();

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    struct ListPanel {
        const char* panel;
        const char* heading;
        const char* caption;
        QColor colour;
        const char* list;
    };
    QWidget* buildListPanel(const ListPanel& names, QLabel*& heading, QListWidget*& list);
    QWidget* buildReportPanel();
    QHBoxLayout* buildProgressRow(QWidget* panel);
    QHBoxLayout* buildButtonRow(QWidget* panel);
    QPushButton* button(const QString& caption, const char* name, const char* accessible,
                        QWidget* parent);
    QRadioButton* volumeButton(const char* caption, const char* name, QWidget* parent);
    void connectControls();
    void setTabOrders();
    void FormCreate();
    void FormActivate();
    void FormResize();
    void FormClose();
    bool FormKeyPress(int key);

    // What the buttons show: Loaded (Run and Preview enabled, Run focused, Cancel shown: after
    // a preview), Running (Run and Preview disabled, Cancel hidden), Completed (Run and Preview
    // disabled, "Close" shown, enabled and focused), Stopped (both disabled, "Cancel" shown).
    enum class ButtonState { Loaded, Running, Completed, Stopped };
    void setButtons(ButtonState state);
    // The report volume and Log File as the engine's options; they change during a run too.
    void passOptions();
    // The window after a run has returned, from its outcome: the buttons, the forbidden drive
    // closing the window, Auto close closing the main window.
    void showOutcome(run::RunOutcome outcome);
    // The engine's run or dry run over the two lists; the window's state is the caller's.
    run::RunOutcome runEngine(const std::string& path, bool preview);
    // After a run or a preview: the report brought up to date, a close asked meanwhile done.
    run::RunOutcome finishRun();
    static std::string previewStatusText(run::RunOutcome outcome);

    // run::RunHost
    platform::DialogService& dialogs() override;
    void addReportLine(const std::string& text) override;
    void setStatusText(const std::string& text) override;
    void handleWaitingInput() override;
    bool stopAsked(const std::string& question) override;
    void runEvent(run::RunEvent event, int j) override;

    run::MainWindowLink& m_link;
    std::unique_ptr<ui::EscapeKeyState> m_ownEscape;
    ui::EscapeKeyState* m_escape = nullptr;
    run::RunEngine m_engine;
    std::unique_ptr<run::ReportView> m_reportView;
    std::unique_ptr<run::ProgressView> m_progressView;
    bool m_inRun = false;
    bool m_previewing = false; // the engine's run in progress is a preview
    bool m_hasRun = false;
    run::RunOutcome m_outcome = run::RunOutcome::SourceMissing;
    int m_pendingResult = -1;
    bool m_closeAsked = false; // the close box was pressed during the run: ask at the next poll
    std::chrono::milliseconds m_inputInterval{20};
    std::int64_t m_lastInputMs = 0;
    std::int64_t m_lastSyncMs = 0;
};
