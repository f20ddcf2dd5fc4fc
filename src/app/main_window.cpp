/*
 * Builds the main window and connects its menu, picture and status bar to the program logic. A
 * menu choice runs a lambda that calls MainLogic or one of the option dialogs, and the logic
 * answers through the MainWindowPort overrides, which change check marks, status text, picture and
 * visibility. The history menus hand a picked file to the same logic. Construction has a fixed
 * order: widgets and histories, the logic, the menu, FormCreate, then the option dialogs. Closing
 * passes through closeEvent, which runs the logic's close unless the program has already ended.
 */
#include "main_window.h"

#include "about_box.h"
#include "allowed_drive_dialog.h"
#include "custom_history.h"
#include "drives_dialog.h"
#include "editor/open_project_editor.h"
#include "explorer_verbs.h"
#include "location_chooser.h"
#include "platform/drive_map.h"
#include "stored/settings.h"
#include "ui/qt_text.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QThread>

#include <algorithm>

using ui::q;

// The logic keeps references to this window and to both histories, so the histories must exist
// before it, and the menu, whose handlers use the logic, comes after it.
TMainF::TMainF(app::MainDeps deps, QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainF");
    setWindowTitle("Vekador");

    BackI = new QLabel(this);
    BackI->setObjectName("BackI");
    BackI->setAccessibleName("Background picture");
    BackI->setAlignment(Qt::AlignCenter);
    // With the size ignored, a large picture cannot force the window to grow to the size of its
    // pixmap.
    BackI->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    BackI->setContextMenuPolicy(Qt::CustomContextMenu);
    // The label has no handlers of its own; eventFilter sees its clicks and its Esc key.
    BackI->installEventFilter(this);
    setCentralWidget(BackI);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    // Qt names a status bar by the message it shows, which is what a screen reader must hear;
    // what the bar is goes in the description.
    StatusBar1->setAccessibleDescription("Status");
    StatusBar1->installEventFilter(this);
    setStatusBar(StatusBar1);

    // Taken before deps is moved into the logic below. The reference names the service itself, so
    // it stays valid after the move.
    platform::DialogService& dialogs = *deps.dialogs;
    // A caller's own editor opener is kept; only an empty one is replaced by this window's.
    if (!deps.openprojedit)
        deps.openprojedit = [this](const std::string& file) { openprojedit(file); };
    m_editH = new TMYcustomhistory(dialogs, this);
    m_editH->setObjectName("MYeditH");
    m_runH = new TMYcustomhistory(dialogs, this);
    m_runH->setObjectName("MYrunH");
    // From here on deps is moved from, so later code reads the dependencies through
    // m_logic->deps().
    m_logic = std::make_unique<app::MainLogic>(std::move(deps), *this, *m_editH, *m_runH);

    buildMenu();
    setNormalSize();
    m_editH->histname = "editfiles.his";
    m_editH->maxhistname = "editmax.his";
    m_editH->maxitemlenname = "editmaxlen.his";
    // EditMI and RunMI are null until buildMenu has run, which is why the histories are set up
    // after it.
    m_editH->Menuitem = EditMI;
    m_editH->Onitemclicked = [this](TMYcustomhistory*, const std::string& text) {
        m_logic->MYeditHitemclicked(text);
    };
    m_runH->histname = "runfiles.his";
    m_runH->maxhistname = "runmax.his";
    m_runH->maxitemlenname = "runmaxlen.his";
    m_runH->Menuitem = RunMI;
    m_runH->Onitemclicked = [this](TMYcustomhistory*, const std::string& text) {
        m_logic->MYrunHitemclicked(text);
    };

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    item(PopupMenu1, "Chooseimage2", "Choose &image...", {}, [this] { m_logic->chooseImage(); });
    item(PopupMenu1, "Removeimage1", "R&emove image", {}, [this] { m_logic->removeImage(); });
    // The signal gives a point relative to the label, while popup wants screen coordinates.
    connect(BackI, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(BackI->mapToGlobal(at)); });

    // The logic may call back into the port here, for instance setChecked, which uses menu actions
    // without a null check. The menu therefore has to be complete by now.
    m_logic->FormCreate();

    m_allowedDrive = new TalloweddestdriveF(TSettings, dialogs, this);
    m_locationChooser = new TVekLocxxxF(dialogs, this);
    // A copy, because the logic's dependencies are read-only here and the gaps are filled in
    // below.
    app::DrivesDeps drives = m_logic->deps().drives;
    // If the drive map has no host path for the settings file, the path stays empty.
    if (drives.settingsHostPath.empty())
        drives.settingsHostPath = platform::toHostPath(m_logic->iniPath()).value_or(std::string());
    // An unset state letter is taken from the program folder: "C:\Tools" gives 'C'. A folder
    // without a colon in second place leaves it unset.
    if (!drives.stateLetter && TSettings.programdir.size() >= 2 && TSettings.programdir[1] == ':')
        drives.stateLetter = TSettings.programdir[0];
    m_drives = new TdrivesF(std::move(drives), dialogs, this);
    m_about = new TAboutBox(this);
}

// m_logic is destroyed as a member, before the QWidget base deletes the child widgets, so the
// histories it refers to outlive it.
TMainF::~TMainF() = default;

// Adds one entry and ties its handler to the triggered signal. That signal comes from activating
// the entry, not from setChecked, so the logic can set a check mark without running the command
// again. The handler must not be empty, since it is called without a test.
QAction* TMainF::item(QMenu* menu, const char* name, const char* caption,
                      const QKeySequence& shortcut, std::function<void()> handler) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return action;
}

// The status text is a function, not a string, because it is evaluated at each opening of the
// menu. The log menu relies on this to show the current state from logStatusText.
QMenu* TMainF::topMenu(const char* name, const char* caption,
                       std::function<std::string()> statusText) {
    QMenu* menu = menuBar()->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    connect(menu, &QMenu::aboutToShow, this,
            [this, statusText = std::move(statusText)] { setStatus(statusText()); });
    return menu;
}

// Creates the whole menu bar and fills the menu and action pointers that the histories and the
// port methods use later. It needs m_logic to exist.
void TMainF::buildMenu() {
    menuBar()->setObjectName("MainMenu1");
    // The lambdas capture the MainLogic object this reference names, not the local name, so they
    // remain valid after this function returns, for as long as m_logic lives.
    app::MainLogic& logic = *m_logic;

    QMenu* project = topMenu("Project1", "&Project", [] { return std::string("Project..."); });
    item(project, "New1", "&New", QKeySequence("Ctrl+N"), [&logic] { logic.New1Click(); });
    EditMI = project->addMenu("&Edit");
    EditMI->setObjectName("EditMI");
    EditMI->menuAction()->setObjectName("EditMI");
    item(EditMI, "editbrowse", "&Browse...", QKeySequence("Ctrl+B"),
         [&logic] { logic.editbrowseClick(); });
    EditMI->addSeparator()->setObjectName("N2");
    RunMI = project->addMenu("&Run");
    RunMI->setObjectName("RunMI");
    RunMI->menuAction()->setObjectName("RunMI");
    item(RunMI, "runbrowse", "&Browse...", QKeySequence("Ctrl+Alt+B"),
         [&logic] { logic.runbrowseClick(); });
    RunMI->addSeparator()->setObjectName("N3");
    project->addSeparator()->setObjectName("N1");
    // Kept in a member because setExitShortcutEsc may give it a shortcut later. It uses close(),
    // so leaving by the menu takes the same path through closeEvent as the window's close button.
    ExitMI = item(project, "ExitMI", "E&xit", {}, [this] { close(); });

    QMenu* options = topMenu("Options1", "&Options", [] { return std::string("Options..."); });
    item(options, "Defdest1", "&Default destination", {}, [this] { Defdest1Click(); });
    item(options, "defdestdriveM", "&Limitation of destination drives", {},
         [this] { defdestdriveMClick(); });
    item(options, "drivesMI", "Dri&ves...", {}, [this] { drivesMIClick(); });
    item(options, "LocationProjects1", "Location of VEK-&projects", {},
         [this] { LocationProjects1Click(); });
    item(options, "Locationofreportfile1", "Location of Lo&g file", {},
         [this] { Locationofreportfile1Click(); });
    QMenu* background = options->addMenu("Bac&kground...");
    background->setObjectName("Bigbackground1");
    background->menuAction()->setObjectName("Bigbackground1");
    item(background, "ChooseImage1", "Choose &image...", {}, [&logic] { logic.chooseImage(); });
    item(background, "Reset1", "R&eset", {}, [&logic] { logic.removeImage(); });
    options->addSeparator()->setObjectName("N4");
    trashMI = item(options, "trashMI", "&Move removed folders to the trash", {},
                   [&logic] { logic.trashMIClick(); });
    trashMI->setCheckable(true);
    // This is the value before FormCreate has run; later changes of the mark arrive through
    // setChecked.
    trashMI->setChecked(TSettings.movetotrash);

    QMenu* explorer = topMenu("Explorer1", "&Explorer", [] { return std::string("Explorer..."); });
    ExpEnableMI = item(explorer, "ExpEnableMI", "&Enable Vekador", QKeySequence("Ctrl+E"),
                       [&logic] { logic.ExpEnableMIClick(); });
    AutocloseMI = item(explorer, "AutocloseMI", "&Auto close Vekador", QKeySequence("Ctrl+A"),
                       [&logic] { logic.AutocloseMIClick(); });
    memsrcMI = item(explorer, "memsrcMI", "&Remember source", QKeySequence("Ctrl+R"),
                    [&logic] { logic.memsrcMIClick(); });
    // These three start unchecked and get their marks through setChecked.
    for (QAction* a : {ExpEnableMI, AutocloseMI, memsrcMI})
        a->setCheckable(true);

    QMenu* log = topMenu("Logfile1", "&Log file", [&logic] { return logic.logStatusText(); });
    item(log, "View1", "&View", QKeySequence("Ctrl+Alt+V"), [&logic] { logic.View1Click(); });
    item(log, "Empty1", "&Empty", QKeySequence("Ctrl+Alt+E"), [&logic] { logic.Empty1Click(); });
    item(log, "Croplastrun1", "&Crop last run", QKeySequence("Ctrl+Alt+C"),
         [&logic] { logic.Croplastrun1Click(); });

    QMenu* help = topMenu("Help1", "&Help", [] { return std::string("Help..."); });
    item(help, "Contents1", "&Contents", QKeySequence(Qt::Key_F1),
         [&logic] { logic.Contents1Click(); });
    item(help, "textversion", "&Text Help", {}, [&logic] { logic.textversionClick(); });
    item(help, "Website1", "Go to &website", {}, [&logic] { logic.Website1Click(); });
    item(help, "About1", "&About", {}, [this] { About1Click(); });
    item(help, "Exit1", "E&xit", {}, [this] { close(); });
}

// Collects what the editor needs from the main window as callbacks. They capture this window,
// which must outlive the editor; that holds because the call returns only when the editor has
// closed.
void TMainF::openprojedit(const std::string& path) {
    const app::MainDeps& deps = m_logic->deps();
    editor::EditorDeps editorDeps;
    editorDeps.dialogs = deps.dialogs;
    // A file reported by the editor goes into both histories, so it can be picked for editing and
    // for running.
    editorDeps.addToHistories = [this](const std::string& file) {
        m_editH->additem(file);
        m_runH->additem(file);
    };
    editorDeps.openrunform = [this](const std::string& file) { m_logic->openrunform(file); };
    editorDeps.helpContents = [this] { m_logic->Contents1Click(); };
    // The program may end while the editor is open; without the test the main window would
    // reappear after quitProgram has hidden it.
    editorDeps.showMain = [this] {
        if (!m_logic->ended())
            showMain();
    };
    editorDeps.hideMain = [this] { hideMain(); };
    editorDeps.folderTree = deps.folderTree;
    editorDeps.beforeShow = deps.editorBeforeShow;
    editor::openprojedit(editorDeps, path);
}

// The window opens maximised; this is its size un-maximised, or where no window manager
// maximises it: wide enough for the whole menu, centred on the screen.
void TMainF::setNormalSize() {
    // Valid only once the menu is filled, so buildMenu has to run first.
    const int menuWidth = menuBar()->sizeHint().width();
    QSize wanted(std::max(NormalWidth, menuWidth), NormalHeight);
    if (const QScreen* shown = screen()) {
        const QRect room = shown->availableGeometry();
        wanted = wanted.boundedTo(room.size());
        // Fitting to the screen may cut the width below the menu's, and then the menu wins. With a
        // menu of 760 on a screen 700 wide, 800 is cut to 700 and raised to 760.
        wanted.setWidth(std::max(wanted.width(), menuWidth));
        resize(wanted);
        // For a free area of 1920 by 1040 at the origin the centre is (959, 519), so a window of
        // 800 by 560 lands at (559, 239).
        move(room.center() - QPoint(wanted.width() / 2, wanted.height() / 2));
        return;
    }
    resize(wanted);
}

// An empty answer means no new location and leaves the setting alone. The new value is only put
// into TSettings here, not written to a file.
void TMainF::Defdest1Click() {
    const std::string r = m_locationChooser->askLocation(
        "Give Default destination for empty folders", TSettings.defaultdest);
    if (!r.empty())
        TSettings.defaultdest = r;
}

void TMainF::LocationProjects1Click() {
    const std::string r = m_locationChooser->askLocation("Give location for VEK-project files",
                                                         TSettings.projectlocation);
    // Unlike the other two locations, this one is handed to the logic instead of being assigned
    // here.
    if (!r.empty())
        m_logic->setProjectLocation(r);
}

void TMainF::Locationofreportfile1Click() {
    const std::string r =
        m_locationChooser->askLocation("Give location for log-file", TSettings.loglocation);
    if (!r.empty())
        TSettings.loglocation = r;
}

void TMainF::defdestdriveMClick() {
    // The dialog was given TSettings when it was constructed, so no result has to be stored here.
    m_allowedDrive->ask();
}

void TMainF::drivesMIClick() {
    m_drives->ask();
}

void TMainF::About1Click() {
    setStatus("About...");
    m_about->exec();
}

// Returns the text in the local 8-bit encoding; it is empty after a click has cleared the bar.
std::string TMainF::statusText() const {
    return StatusBar1->currentMessage().toLocal8Bit().toStdString();
}

bool TMainF::hasPicture() const {
    return !m_picture.isNull();
}

void TMainF::setStatus(const std::string& text) {
    // Without a timeout the message stays until it is replaced or cleared.
    StatusBar1->showMessage(q(text));
}

void TMainF::setChecked(app::MenuCheck which, bool checked) {
    switch (which) {
    case app::MenuCheck::ExpEnable:
        ExpEnableMI->setChecked(checked);
        break;
    case app::MenuCheck::Autoclose:
        AutocloseMI->setChecked(checked);
        break;
    case app::MenuCheck::Memsrc:
        memsrcMI->setChecked(checked);
        break;
    case app::MenuCheck::Trash:
        trashMI->setChecked(checked);
        break;
    }
}

// A file manager that lacks the verbs is named beside the check mark, which would otherwise
// promise them everywhere.
void TMainF::setVerbsMissing(const std::vector<std::string>& managers) {
    // Starting from the plain caption each time keeps repeated calls from piling up suffixes, and
    // an empty list restores the plain caption.
    QString caption = QStringLiteral("&Enable Vekador");
    if (!managers.empty())
        caption += q(" (not in " + app::namesJoined(managers) + ")");
    ExpEnableMI->setText(caption);
}

void TMainF::setExitShortcutEsc() {
    ExitMI->setShortcut(QKeySequence(Qt::Key_Escape));
}

void TMainF::showPicture(const QImage& picture) {
    m_picture = picture;
    updatePicture();
}

void TMainF::clearPicture() {
    m_picture = QImage();
    BackI->clear();
}

void TMainF::updatePicture() {
    // A null image shows nothing, so showPicture with one has the same effect as clearPicture.
    if (m_picture.isNull())
        BackI->clear();
    else
        BackI->setPixmap(QPixmap::fromImage(m_picture));
}

// Only the first showing maximises; later ones use show(), which keeps the window state the user
// left.
void TMainF::showMain() {
    if (!m_shownOnce) {
        m_shownOnce = true;
        showMaximized();
    } else {
        show();
    }
}

void TMainF::hideMain() {
    hide();
}

void TMainF::quitProgram(int code) {
    // Hiding, unlike close(), sends no close event, so the logic's close is not entered again from
    // here.
    hide();
    // Leaves the running loops, nested modal ones included; before the main loop has started
    // the caller sees ended() instead.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(code);
}

// The ended() test keeps the close sequence from being started again when the logic has already
// ended the program. The event is accepted in both cases.
void TMainF::closeEvent(QCloseEvent* event) {
    if (!m_logic->ended())
        m_logic->closeMain();
    event->accept();
}

// Esc closes the window even while Exit has no shortcut. Once it has one, the shortcut takes the
// key first, and both ways end in close().
void TMainF::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// Menu entries carry no status tips; hovering one would otherwise wipe the status text that
// opening its menu has just set.
bool TMainF::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

// Watches the picture and the status bar. A left click on either clears the status text and is
// still passed on, whereas Esc closes the window and is consumed, as it would otherwise travel up
// to keyPressEvent and close a second time.
bool TMainF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((watched == StatusBar1 || watched == BackI) && mouse->button() == Qt::LeftButton)
            StatusBar1->clearMessage();
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (watched == StatusBar1 || watched == BackI)) {
        close();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
