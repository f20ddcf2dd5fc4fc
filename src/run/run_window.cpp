#include "run_window.h"

#include "platform/dialog_service.h"
#include "run_state.h"
#include "stored/settings.h"
#include "stored/state_folder.h"
#include "ui/escape_key_state.h"
#include "ui/qt_text.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using ui::q;

namespace {

std::int64_t steadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QLabel* heading(const char* name, const char* text, QColor colour, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(24);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

TRunF::TRunF(run::MainWindowLink& link, QWidget* parent)
    : QDialog(parent), m_link(link), m_engine(*this) {
    setObjectName(QStringLiteral("RunF"));
    if (m_link.escapeKeys) {
        m_escape = m_link.escapeKeys;
    } else {
        m_ownEscape = std::make_unique<ui::EscapeKeyState>();
        m_escape = m_ownEscape.get();
    }
    buildControls();
    m_reportView = std::make_unique<run::ReportView>(RunM);
    m_progressView = std::make_unique<run::ProgressView>(progressPB, progressL);
    passOptions();
    for (QAbstractButton* option :
         std::initializer_list<QAbstractButton*>{LogCB, RadioB1, RadioB2, RadioB3})
        connect(option, &QAbstractButton::toggled, this, &TRunF::passOptions);
    FormCreate();
}

TRunF::~TRunF() = default;

// The window's set-up, step by step: the three panels one above the other, the status bar,
// the handlers, and every key seen by the window first.
void TRunF::buildControls() {
    setWindowTitle(QStringLiteral("Run"));
    setMinimumWidth(582);
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 0);
    outer->addWidget(
        buildListPanel({"sourcePanel", "sourceL", "Source", QColor(0, 170, 100), "srcLB"}, sourceL,
                       srcLB),
        1);
    outer->addWidget(
        buildListPanel({"destPanel", "destL", "Destination", QColor(170, 0, 0), "destLB"}, destL,
                       destLB),
        1);
    outer->addWidget(buildReportPanel(), 3);

    vekfnL = new QLabel(this);
    vekfnL->setObjectName(QStringLiteral("vekfnL"));
    vekfnL->setAccessibleName(QStringLiteral("Project file"));
    vekfnL->hide();
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Qt names a status bar by the message it shows, which is what a screen reader must hear;
    // what the bar is goes in the description.
    StatusBar1->setAccessibleDescription(QStringLiteral("Status"));
    StatusBar1->setSizeGripEnabled(false);
    outer->addWidget(StatusBar1);

    connectControls();
    setTabOrders();
    // The window sees every key before its controls do.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (!qobject_cast<QMenu*>(child)) // an open popup keeps its own Escape
            child->installEventFilter(this);
    }
}

// A list under its heading: the sources or the destinations.
QWidget* TRunF::buildListPanel(const ListPanel& names, QLabel*& label, QListWidget*& list) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QString::fromLatin1(names.panel));
    auto* box = new QVBoxLayout(panel);
    label = heading(names.heading, names.caption, names.colour, panel);
    list = new QListWidget(panel);
    list->setObjectName(QString::fromLatin1(names.list));
    list->setAccessibleName(QString::fromLatin1(names.caption));
    box->addWidget(label);
    box->addWidget(list);
    return panel;
}

// The report, the progress under it, and the row of buttons.
QWidget* TRunF::buildReportPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("reportPanel"));
    auto* box = new QVBoxLayout(panel);
    repL = heading("repL", "Report", QColor(0, 0, 170), panel);
    RunM = new QPlainTextEdit(panel);
    RunM->setObjectName(QStringLiteral("RunM"));
    RunM->setAccessibleName(QStringLiteral("Report"));
    RunM->setReadOnly(true);
    RunM->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    RunM->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RunM->setUndoRedoEnabled(false);
    box->addWidget(repL);
    box->addWidget(RunM, 1);
    box->addLayout(buildProgressRow(panel));
    box->addLayout(buildButtonRow(panel));
    return panel;
}

QHBoxLayout* TRunF::buildProgressRow(QWidget* panel) {
    progressPB = new QProgressBar(panel);
    progressPB->setObjectName(QStringLiteral("progressPB"));
    progressPB->setAccessibleName(QStringLiteral("Run progress"));
    progressL = new QLabel(panel);
    progressL->setObjectName(QStringLiteral("progressL"));
    // Named by the line it shows once a run has begun (the progress view keeps the name level
    // with the text): the counts and the time are what is heard.
    progressL->setAccessibleName(QStringLiteral("Folders and elapsed time"));
    progressL->setAccessibleDescription(QStringLiteral("Folders and elapsed time"));
    progressL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* row = new QHBoxLayout;
    row->addWidget(progressPB, 1);
    row->addWidget(progressL);
    return row;
}

QHBoxLayout* TRunF::buildButtonRow(QWidget* panel) {
    RunB = button(QStringLiteral("Run"), "RunB", "Run", panel);
    PreviewB = button(QStringLiteral("&Preview"), "PreviewB", "Preview", panel);
    cancelB = button(QStringLiteral("Cancel"), "cancelB", "Cancel", panel);
    LogCB = new QCheckBox(QStringLiteral("Log File"), panel);
    LogCB->setObjectName(QStringLiteral("LogCB"));
    LogCB->setAccessibleName(QStringLiteral("Log File"));
    LogCB->setChecked(true);
    LogCB->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenuLog = new QMenu(LogCB);
    PopupMenuLog->setObjectName(QStringLiteral("PopupMenuLog"));
    View1 = PopupMenuLog->addAction(QStringLiteral("View"));
    View1->setObjectName(QStringLiteral("View1"));
    RadioB1 = volumeButton("None", "RadioB1", panel);
    RadioB2 = volumeButton("Normal", "RadioB2", panel);
    RadioB3 = volumeButton("Extended", "RadioB3", panel);
    auto* volumeGroup = new QButtonGroup(this);
    for (QRadioButton* radio : {RadioB1, RadioB2, RadioB3})
        volumeGroup->addButton(radio);
    RadioB2->setChecked(true);
    HelpB = new QToolButton(panel);
    HelpB->setObjectName(QStringLiteral("HelpB"));
    HelpB->setAccessibleName(QStringLiteral("Help"));
    HelpB->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    HelpB->setAutoRaise(true);

    auto* row = new QHBoxLayout;
    row->addWidget(RunB);
    row->addWidget(PreviewB);
    row->addWidget(cancelB);
    row->addSpacing(12);
    row->addWidget(LogCB);
    row->addSpacing(12);
    for (QRadioButton* radio : {RadioB1, RadioB2, RadioB3})
        row->addWidget(radio);
    row->addStretch(1);
    row->addWidget(HelpB);
    return row;
}

QPushButton* TRunF::button(const QString& caption, const char* name, const char* accessible,
                           QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(QString::fromLatin1(accessible));
    return b;
}

QRadioButton* TRunF::volumeButton(const char* caption, const char* name, QWidget* parent) {
    auto* radio = new QRadioButton(QString::fromLatin1(caption), parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setAccessibleName(QStringLiteral("Report volume ") + QString::fromLatin1(caption));
    return radio;
}

void TRunF::connectControls() {
    connect(RunB, &QPushButton::clicked, this, &TRunF::RunBClick);
    connect(PreviewB, &QPushButton::clicked, this, &TRunF::PreviewBClick);
    connect(cancelB, &QPushButton::clicked, this, &TRunF::cancelBClick);
    connect(LogCB, &QCheckBox::clicked, this, &TRunF::LogCBClick);
    connect(HelpB, &QToolButton::clicked, this, &TRunF::HelpBClick);
    connect(View1, &QAction::triggered, this, &TRunF::View1Click);
    connect(LogCB, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenuLog->popup(LogCB->mapToGlobal(at)); });
}

// Tab goes from the lists to the report, then along the row: Run, Preview, Cancel, Log File,
// the volume, Help.
void TRunF::setTabOrders() {
    QWidget* const order[] = {srcLB, destLB,  RunM,    RunB,    PreviewB, cancelB,
                              LogCB, RadioB1, RadioB2, RadioB3, HelpB};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TRunF::addItem(const std::string& source, const std::string& destination) {
    srcLB->addItem(q(source));
    destLB->addItem(q(destination));
}

void TRunF::setProjectLabel(const std::string& text) {
    vekfnL->setText(q(text));
}

run::RunOutcome TRunF::run(const std::string& path) {
    m_outcome = runEngine(path, false);
    m_hasRun = true;
    showOutcome(m_outcome);
    return finishRun();
}

// The same run as a dry run: the report fills, nothing on disk changes and the run log is not
// written. The window comes back as loaded, so that Run does the real run.
run::RunOutcome TRunF::preview(const std::string& path) {
    const run::RunOutcome outcome = runEngine(path, true);
    runwide.running = false; // an early end leaves it set; the window is loaded again
    setButtons(ButtonState::Loaded);
    repL->setText(QStringLiteral("Report (preview)"));
    StatusBar1->showMessage(q(previewStatusText(outcome)));
    finishRun();
    return outcome;
}

run::RunOutcome TRunF::runEngine(const std::string& path, bool preview) {
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    for (int i = 0; i < srcLB->count(); ++i)
        sources.push_back(srcLB->item(i)->text().toLocal8Bit().toStdString());
    for (int i = 0; i < destLB->count(); ++i)
        destinations.push_back(destLB->item(i)->text().toLocal8Bit().toStdString());
    m_previewing = preview;
    passOptions();
    repL->setText(preview ? QStringLiteral("Report (preview)") : QStringLiteral("Report"));
    m_inRun = true;
    m_lastInputMs = steadyMilliseconds();
    const run::RunOutcome outcome = m_engine.run(path, sources, destinations);
    m_progressView->finish(runwide.foldersadded, runwide.foldersremoved,
                           outcome == run::RunOutcome::Completed);
    m_previewing = false;
    passOptions();
    return outcome;
}

run::RunOutcome TRunF::finishRun() {
    m_inRun = false;
    // A close box pressed after the run's last poll: nothing is left to stop, the window closes.
    if (std::exchange(m_closeAsked, false) && m_pendingResult < 0)
        m_pendingResult = QDialog::Rejected;
    m_reportView->sync();
    if (m_pendingResult >= 0) {
        const int result = m_pendingResult;
        m_pendingResult = -1;
        done(result);
    }
    return m_outcome;
}

std::string TRunF::previewStatusText(run::RunOutcome outcome) {
    switch (outcome) {
    case run::RunOutcome::Completed:
        return "Preview shown: nothing was created or removed. Run does it.";
    case run::RunOutcome::Stopped:
        return "Preview stopped: nothing was created or removed.";
    default:
        return "Preview ended early: nothing was created or removed.";
    }
}

void TRunF::showOutcome(run::RunOutcome outcome) {
    switch (outcome) {
    case run::RunOutcome::SourceMissing:
    case run::RunOutcome::ProjectUnreadable:
        return; // nothing started: the window stays as loaded, Run enabled
    case run::RunOutcome::Completed:
        setButtons(ButtonState::Completed);
        // Auto close: a completed paste run closes the main window, which ends the program.
        if (runwide.pastemode && TSettings.autoclose && m_link.closeMain)
            m_link.closeMain();
        return;
    case run::RunOutcome::Forbidden:
        setButtons(ButtonState::Stopped);
        done(QDialog::Rejected); // takes effect once the run has returned
        return;
    case run::RunOutcome::Refused:
    case run::RunOutcome::EndedEarly:
    case run::RunOutcome::Stopped:
        setButtons(ButtonState::Stopped);
        return;
    }
}

void TRunF::passOptions() {
    run::RunOptions options;
    options.volume = RadioB1->isChecked()   ? run::Volume::None
                     : RadioB3->isChecked() ? run::Volume::Extended
                                            : run::Volume::Normal;
    // A preview writes no log, whatever Log File says meanwhile.
    options.log = LogCB->isChecked() && !m_previewing;
    options.dryRun = m_previewing;
    m_engine.setOptions(options);
}

int TRunF::reportRows() {
    m_reportView->sync();
    return m_reportView->rowCount();
}

// --- event handlers ---

void TRunF::FormCreate() {
    runwide.running = false;
}

void TRunF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setWindowState(windowState() | Qt::WindowMaximized); // FormShow
}

void TRunF::FormActivate() {
    runwide.editoropen = false;
    if (runwide.pastemode)
        RunB->setFocus();
}

void TRunF::FormResize() {
    if (isMinimized()) {
        if (m_link.showMain)
            m_link.showMain();
    } else if (m_link.hideMain) {
        m_link.hideMain();
    }
}

void TRunF::FormClose() {
    if (!runwide.pastemode && m_link.showMain)
        m_link.showMain();
}

bool TRunF::FormKeyPress(int key) {
    if (key == Qt::Key_Escape && !runwide.running) {
        done(QDialog::Accepted);
        return true;
    }
    return key == Qt::Key_Escape; // while running Escape belongs to processnoodstop
}

void TRunF::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    else if (event->type() == QEvent::WindowStateChange)
        FormResize();
}

void TRunF::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_reportView->markDirty();
    if (!m_inRun)
        m_reportView->sync();
    FormResize();
}

// The window's close box during a run asks the emergency-stop question, as Escape does, at the
// run's next polling point; Yes stops the run and the window closes once the run has returned.
// After an emergency stop the run is only winding down: the close waits for it, unasked.
void TRunF::closeEvent(QCloseEvent* event) {
    if (m_inRun) {
        if (runwide.running)
            m_closeAsked = true;
        else
            m_pendingResult = QDialog::Rejected;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TRunF::done(int result) {
    if (m_inRun) {
        m_pendingResult = result;
        return;
    }
    FormClose();
    QDialog::done(result);
}

void TRunF::keyPressEvent(QKeyEvent* event) {
    if (FormKeyPress(event->key()))
        return;
    QDialog::keyPressEvent(event);
}

bool TRunF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        return FormKeyPress(Qt::Key_Escape);
    return QDialog::eventFilter(watched, event);
}

void TRunF::RunBClick() {
    run(vekfnL->text().toLocal8Bit().toStdString());
}

void TRunF::PreviewBClick() {
    preview(vekfnL->text().toLocal8Bit().toStdString());
}

void TRunF::cancelBClick() {
    done(QDialog::Accepted);
}

void TRunF::LogCBClick() {
    if (LogCB->isChecked())
        StatusBar1->showMessage(q("Logfile: " + stored::runLogPath(TSettings.loglocation)));
    else
        StatusBar1->clearMessage();
}

void TRunF::HelpBClick() {
    if (m_link.helpContents)
        m_link.helpContents();
}

void TRunF::View1Click() {
    if (m_link.viewLog)
        m_link.viewLog();
}

// --- run::RunHost ---

platform::DialogService& TRunF::dialogs() {
    return *m_link.dialogs;
}

void TRunF::addReportLine(const std::string& text) {
    m_reportView->add(text);
}

void TRunF::setStatusText(const std::string& text) {
    StatusBar1->showMessage(q(text));
}

void TRunF::handleWaitingInput() {
    const std::int64_t now = steadyMilliseconds();
    if (now - m_lastInputMs < m_inputInterval.count())
        return;
    m_lastInputMs = now;
    if (now - m_lastSyncMs >= 100 || m_inputInterval.count() == 0) {
        m_lastSyncMs = now;
        m_reportView->sync();
        m_progressView->tick();
    }
    QCoreApplication::processEvents();
}

bool TRunF::stopAsked(const std::string& question) {
    const bool closeAsked = std::exchange(m_closeAsked, false);
    if (closeAsked && runwide.running) {
        const bool stop = dialogs().askYesNo(platform::MsgKind::Warning, question);
        m_escape->consume(); // one question for a close box and an Escape pressed together
        if (stop)
            m_pendingResult = QDialog::Rejected;
        return stop;
    }
    if (!m_escape->isHeld())
        return false;
    if (!runwide.running) {
        // Escape outside a run closes the window, as it does from the keyboard.
        done(QDialog::Accepted);
        return false;
    }
    const bool stop = dialogs().askYesNo(platform::MsgKind::Warning, question);
    m_escape->consume();
    return stop;
}

void TRunF::runEvent(run::RunEvent event, int j) {
    switch (event) {
    case run::RunEvent::Started:
        // Only a press made during the run stops it. A press from before may never have seen
        // its release: a window that closes on the press takes the release with it.
        m_escape->consume();
        setButtons(ButtonState::Running);
        m_progressView->start(m_previewing);
        break;
    case run::RunEvent::ItemStarted:
        srcLB->setCurrentRow(j);
        destLB->setCurrentRow(j);
        break;
    case run::RunEvent::Stopped:
        setButtons(ButtonState::Stopped);
        break;
    case run::RunEvent::LogGivenUp:
        LogCB->setChecked(false);
        break;
    }
}

void TRunF::progress(const run::RunProgress& progress) {
    m_progressView->update(progress);
}

void TRunF::setButtons(ButtonState state) {
    RunB->setEnabled(state == ButtonState::Loaded);
    PreviewB->setEnabled(state == ButtonState::Loaded);
    switch (state) {
    case ButtonState::Loaded:
        cancelB->setEnabled(true);
        cancelB->show();
        RunB->setFocus();
        break;
    case ButtonState::Running:
        // The focus leaves the disabled buttons for the report, not for Log File, which a
        // second Space would untick.
        RunM->setFocus();
        cancelB->hide();
        break;
    case ButtonState::Completed:
        cancelB->setEnabled(true);
        cancelB->show();
        // A screen reader hears the caption the button shows.
        cancelB->setText(QStringLiteral("Close"));
        cancelB->setAccessibleName(QStringLiteral("Close"));
        cancelB->setFocus();
        break;
    case ButtonState::Stopped:
        cancelB->setEnabled(true);
        cancelB->show();
        break;
    }
}
