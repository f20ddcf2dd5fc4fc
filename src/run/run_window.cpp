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
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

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
    passOptions();
    for (QAbstractButton* option :
         std::initializer_list<QAbstractButton*>{LogCB, RadioB1, RadioB2, RadioB3})
        connect(option, &QAbstractButton::toggled, this, &TRunF::passOptions);
    FormCreate();
}

TRunF::~TRunF() = default;

void TRunF::buildControls() {
    setWindowTitle(QStringLiteral("Run"));
    setMinimumWidth(582);
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 0);

    auto* sourcePanel = new QWidget(this);
    sourcePanel->setObjectName(QStringLiteral("sourcePanel"));
    auto* sourceBox = new QVBoxLayout(sourcePanel);
    sourceL = heading("sourceL", "Source", QColor(0, 170, 100), sourcePanel);
    srcLB = new QListWidget(sourcePanel);
    srcLB->setObjectName(QStringLiteral("srcLB"));
    srcLB->setAccessibleName(QStringLiteral("Source"));
    sourceBox->addWidget(sourceL);
    sourceBox->addWidget(srcLB);

    auto* destPanel = new QWidget(this);
    destPanel->setObjectName(QStringLiteral("destPanel"));
    auto* destBox = new QVBoxLayout(destPanel);
    destL = heading("destL", "Destination", QColor(170, 0, 0), destPanel);
    destLB = new QListWidget(destPanel);
    destLB->setObjectName(QStringLiteral("destLB"));
    destLB->setAccessibleName(QStringLiteral("Destination"));
    destBox->addWidget(destL);
    destBox->addWidget(destLB);

    auto* reportPanel = new QWidget(this);
    reportPanel->setObjectName(QStringLiteral("reportPanel"));
    auto* reportBox = new QVBoxLayout(reportPanel);
    repL = heading("repL", "Report", QColor(0, 0, 170), reportPanel);
    RunM = new QPlainTextEdit(reportPanel);
    RunM->setObjectName(QStringLiteral("RunM"));
    RunM->setAccessibleName(QStringLiteral("Report"));
    RunM->setReadOnly(true);
    RunM->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    RunM->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RunM->setUndoRedoEnabled(false);

    auto* buttons = new QHBoxLayout;
    RunB = new QPushButton(QStringLiteral("Run"), reportPanel);
    RunB->setObjectName(QStringLiteral("RunB"));
    RunB->setAccessibleName(QStringLiteral("Run"));
    cancelB = new QPushButton(QStringLiteral("Cancel"), reportPanel);
    cancelB->setObjectName(QStringLiteral("cancelB"));
    cancelB->setAccessibleName(QStringLiteral("Cancel"));
    LogCB = new QCheckBox(QStringLiteral("Log File"), reportPanel);
    LogCB->setObjectName(QStringLiteral("LogCB"));
    LogCB->setAccessibleName(QStringLiteral("Log File"));
    LogCB->setChecked(true);
    LogCB->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenuLog = new QMenu(LogCB);
    PopupMenuLog->setObjectName(QStringLiteral("PopupMenuLog"));
    View1 = PopupMenuLog->addAction(QStringLiteral("View"));
    View1->setObjectName(QStringLiteral("View1"));
    RadioB1 = new QRadioButton(QStringLiteral("None"), reportPanel);
    RadioB1->setObjectName(QStringLiteral("RadioB1"));
    RadioB1->setAccessibleName(QStringLiteral("Report volume None"));
    RadioB2 = new QRadioButton(QStringLiteral("Normal"), reportPanel);
    RadioB2->setObjectName(QStringLiteral("RadioB2"));
    RadioB2->setAccessibleName(QStringLiteral("Report volume Normal"));
    RadioB3 = new QRadioButton(QStringLiteral("Extended"), reportPanel);
    RadioB3->setObjectName(QStringLiteral("RadioB3"));
    RadioB3->setAccessibleName(QStringLiteral("Report volume Extended"));
    auto* volumeGroup = new QButtonGroup(this);
    volumeGroup->addButton(RadioB1);
    volumeGroup->addButton(RadioB2);
    volumeGroup->addButton(RadioB3);
    RadioB2->setChecked(true);
    HelpB = new QToolButton(reportPanel);
    HelpB->setObjectName(QStringLiteral("HelpB"));
    HelpB->setAccessibleName(QStringLiteral("Help"));
    HelpB->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    HelpB->setAutoRaise(true);
    buttons->addWidget(RunB);
    buttons->addWidget(cancelB);
    buttons->addSpacing(12);
    buttons->addWidget(LogCB);
    buttons->addSpacing(12);
    buttons->addWidget(RadioB1);
    buttons->addWidget(RadioB2);
    buttons->addWidget(RadioB3);
    buttons->addStretch(1);
    buttons->addWidget(HelpB);
    reportBox->addWidget(repL);
    reportBox->addWidget(RunM, 1);
    reportBox->addLayout(buttons);

    vekfnL = new QLabel(this);
    vekfnL->setObjectName(QStringLiteral("vekfnL"));
    vekfnL->setAccessibleName(QStringLiteral("Project file"));
    vekfnL->hide();
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setAccessibleName(QStringLiteral("Status"));
    StatusBar1->setSizeGripEnabled(false);

    outer->addWidget(sourcePanel, 1);
    outer->addWidget(destPanel, 1);
    outer->addWidget(reportPanel, 3);
    outer->addWidget(StatusBar1);

    connect(RunB, &QPushButton::clicked, this, &TRunF::RunBClick);
    connect(cancelB, &QPushButton::clicked, this, &TRunF::cancelBClick);
    connect(LogCB, &QCheckBox::clicked, this, &TRunF::LogCBClick);
    connect(HelpB, &QToolButton::clicked, this, &TRunF::HelpBClick);
    connect(View1, &QAction::triggered, this, &TRunF::View1Click);
    connect(LogCB, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenuLog->popup(LogCB->mapToGlobal(at)); });

    // The window sees every key before its controls do.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (!qobject_cast<QMenu*>(child)) // an open popup keeps its own Escape
            child->installEventFilter(this);
    }
}

void TRunF::addItem(const std::string& source, const std::string& destination) {
    srcLB->addItem(q(source));
    destLB->addItem(q(destination));
}

void TRunF::setProjectLabel(const std::string& text) {
    vekfnL->setText(q(text));
}

run::RunOutcome TRunF::run(const std::string& path) {
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    for (int i = 0; i < srcLB->count(); ++i)
        sources.push_back(srcLB->item(i)->text().toLocal8Bit().toStdString());
    for (int i = 0; i < destLB->count(); ++i)
        destinations.push_back(destLB->item(i)->text().toLocal8Bit().toStdString());
    m_inRun = true;
    m_lastInputMs = steadyMilliseconds();
    m_outcome = m_engine.run(path, sources, destinations);
    showOutcome(m_outcome);
    m_hasRun = true;
    m_inRun = false;
    m_reportView->sync();
    if (m_pendingResult >= 0) {
        const int result = m_pendingResult;
        m_pendingResult = -1;
        done(result);
    }
    return m_outcome;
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
    options.log = LogCB->isChecked();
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

// A close request during a run takes effect when the run has returned.
void TRunF::closeEvent(QCloseEvent* event) {
    if (m_inRun) {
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
    }
    QCoreApplication::processEvents();
}

bool TRunF::stopAsked(const std::string& question) {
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
        setButtons(ButtonState::Running);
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

void TRunF::setButtons(ButtonState state) {
    RunB->setEnabled(false);
    switch (state) {
    case ButtonState::Running:
        cancelB->hide();
        break;
    case ButtonState::Completed:
        cancelB->setEnabled(true);
        cancelB->show();
        cancelB->setText(QStringLiteral("Close"));
        cancelB->setFocus();
        break;
    case ButtonState::Stopped:
        cancelB->setEnabled(true);
        cancelB->show();
        break;
    }
}
