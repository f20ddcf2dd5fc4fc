/*
 * Builds the project editor's dialog and links its widgets to the two objects that do the work:
 * EditorLogic for choosing items, saving and folder commands, SelectionChecks for the checks.
 * Widget signals and filtered events go to these objects, which act on the window again through
 * the EditorView methods. A folder chosen in the tree travels through the logic to the hidden
 * directory list, whose change signal fills the item to add and moves the drive box. The order in
 * the constructor counts, since the two areas create the tree and the widgets that the logic and
 * the connections need.
 */
#include "project_editor.h"

#include "platform/dialog_service.h"
#include "platform/drive_map.h"
#include "shell_tree_folder_tree.h"
#include "toolkit/myfiletools.h"
#include "ui/application_hint.h"
#include "ui/named_combo_box.h"
#include "ui/qt_text.h"
#include "widgets/directory_list_box_hv.h"
#include "widgets/drive_combo_box.h"
#include "widgets/file_list_box.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

using editor::CheckLabel;
using editor::Field;
using ui::q;
using ui::s8;

namespace {

// Works on copies of the label's font and palette, so that size and text colour change and
// everything else stays as it was.
void colourHeading(QLabel* heading, QColor colour) {
    QFont font = heading->font();
    font.setPixelSize(24);
    heading->setFont(font);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, colour);
    heading->setPalette(palette);
}

// The destination box's edit takes one typed character; a chosen entry may be longer, and
// stays whole or becomes one character again.
class OneTypedCharacter : public QValidator {
  public:
    // The box becomes the validator's parent and so deletes it.
    explicit OneTypedCharacter(QComboBox* box) : QValidator(box), m_box(box) {}
    State validate(QString& input, int&) const override {
        // Empty text and "t" pass by their length, "<default>" passes because the box lists it,
        // and "tx" is refused. MatchFixedString ignores case, so "T:" passes as the listed "t:".
        return input.size() <= 1 || m_box->findText(input, Qt::MatchFixedString) >= 0 ? Acceptable
                                                                                      : Invalid;
    }

  private:
    const QComboBox* m_box;
};

// The user's desktop folder as a Windows path, else the home folder; empty when neither lies
// on a drive.
std::string desktopFolder() {
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::HomeLocation}) {
        const QString host = QStandardPaths::writableLocation(location);
        // A location that is unknown, missing on disk or without a Windows form passes the turn to
        // the next one, so a missing desktop folder leads to the home folder.
        if (!host.isEmpty() && QDir(host).exists())
            if (const auto win = platform::toWindowsPath(s8(host)))
                return *win;
    }
    return {};
}

} // namespace

// m_deps is the window's own copy. The tree factory and openrunform are replaced in it without
// touching the caller's, and the logic keeps a reference to this copy.
TprojecteditF::TprojecteditF(const editor::EditorDeps& deps, QWidget* parent)
    : QDialog(parent), m_deps(deps) {
    // Must be settled before buildSourceArea, which calls the factory.
    if (!m_deps.folderTree)
        m_deps.folderTree = editor::shellTreeFolderTree();
    // Save & Run leaves the editor for the run: a check still walking ends first.
    m_deps.openrunform = [this, run = m_deps.openrunform](const std::string& path) {
        // m_checks is created further down; that is in order because this body first runs when the
        // user starts a run.
        m_checks->cancel();
        // run holds the function that was handed in, captured before the member is overwritten, so
        // the wrapper does not call itself.
        if (run)
            run(path);
    };
    setObjectName("projecteditF");
    setWindowTitle("Vekador: Project Editor");
    setMinimumSize(784, 550);
    setSizeGripEnabled(true);
    // The editor has to be minimisable: the logic brings the main window back when the editor is
    // minimised and hides it otherwise.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 0);
    // Also creates m_tree, which the logic is given below. The stretch of 1 against 0 hands spare
    // height to the source area.
    outer->addWidget(buildSourceArea(), 1);
    outer->addWidget(buildDestinationArea(), 0);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    // Qt names a status bar by the message it shows, which is what a screen reader must hear;
    // what the bar is goes in the description.
    StatusBar1->setAccessibleDescription("Status");
    StatusBar1->setSizeGripEnabled(false);
    outer->addWidget(StatusBar1);
    // The window shows hints: the long part of the application hint (the shell menu's help
    // texts among them) replaces the status text while it lasts; an emptied hint clears it.
    connect(&ApplicationHint::instance(), &ApplicationHint::hintChanged, StatusBar1,
            [this](const QString& hint) { setStatus(s8(ApplicationHint::longHint(hint))); });

    m_pm1 = new QMenu(this);
    m_pm1->setObjectName("PM1");
    Createfolder1 = m_pm1->addAction("Create folder");
    Createfolder1->setObjectName("Createfolder1");
    m_pm1->addSeparator();
    Removefolder1 = m_pm1->addAction("Remove empty folder");
    Removefolder1->setObjectName("Removefolder1");

    // The logic keeps references to m_deps, to this window and to the tree, so all three must
    // outlive it.
    m_logic = std::make_unique<editor::EditorLogic>(m_deps, *this, *m_tree);
    m_checks = std::make_unique<editor::SelectionChecks>(*this, *m_deps.dialogs);
    // Copies the plain pointers of the logic and the checks into its lambdas, so both objects must
    // exist by now.
    connectHandlers();
    // The form sees Esc before its controls do (and before any pop-up, to know it was open).
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // The filter on the application sees a press before the filters on the controls do.
    // eventFilter uses the logic and the checks, which is why it is installed after both are made.
    qApp->installEventFilter(this);
    // FormCreate
    m_logic->FormCreate();
    colourHeading(sourceL, QColor(0, 170, 100));
    colourHeading(destL, QColor(170, 0, 0));
}

TprojecteditF::~TprojecteditF() {
    // After done() this returns at once, since the logic closes just once. It matters for a window
    // destroyed without done(), which would otherwise leave runwide.editoropen true.
    m_logic->FormClose();
    // The tree's widget goes with the window's children, after the logic it would call.
    m_tree->setOnChange({});
}

QLabel* TprojecteditF::label(const char* name, const char* text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* TprojecteditF::button(const char* name, const char* caption, const char* accessible,
                                   QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    // Push buttons inside a dialog are auto-default in Qt, and Enter in a text field would then
    // press one of them.
    b->setAutoDefault(false);
    return b;
}

// Lays out two columns of equal width: on the left the drive box, the tree, the filter and the
// files, on the right the item to add and the list. m_tree must be set when this returns.
QWidget* TprojecteditF::buildSourceArea() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* columns = new QHBoxLayout(Panel1);
    columns->setContentsMargins(0, 0, 0, 0);

    auto* left = new QVBoxLayout;
    sourceL = label("sourceL", "Source", Panel1);
    DriveComboBox1 = new TDriveComboBox(Panel1);
    DriveComboBox1->setObjectName("DriveComboBox1");
    DriveComboBox1->setAccessibleName("Drive");

    // The tree and, behind it in the same place, the hidden directory list.
    auto* treeHolder = new QWidget(Panel1);
    treeHolder->setObjectName("treeHolder");
    auto* stack = new QStackedLayout(treeHolder);
    // StackAll keeps both pages shown with the current one on top, so the directory list stays a
    // live widget that the tree merely covers.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_dlb1 = new TDirectoryListBoxHV(treeHolder);
    m_dlb1->setObjectName("dlb1");
    m_dlb1->setAccessibleName("Folders (hidden list)");
    // Keyboard focus must not land on a list that the user cannot see.
    m_dlb1->setFocusPolicy(Qt::NoFocus);
    // m_tree keeps the port object, while its widget belongs to treeHolder; the layout takes the
    // widget alone.
    m_tree = m_deps.folderTree(treeHolder);
    QWidget* tree = m_tree->widget();
    tree->setObjectName("ST1");
    tree->setAccessibleName("Folders");
    stack->addWidget(m_dlb1);
    stack->addWidget(tree);
    stack->setCurrentWidget(tree);
    tree->raise();

    auto* filterRow = new QHBoxLayout;
    filefilterL = label("filefilterL", "Filter:", Panel1);
    filterCB = new ui::NamedComboBox(Panel1);
    filterCB->setObjectName("filterCB");
    filterCB->setAccessibleName("Filter");
    filterCB->setEditable(true);
    // Without this, Enter would add each typed mask to the list's entries.
    filterCB->setInsertPolicy(QComboBox::NoInsert);
    filterCB->addItems({"*.*", "*.txt", "*.rtf", "*.doc", "*.xls"});
    filterCB->setCurrentText("*.*");
    filefilterL->setBuddy(filterCB);
    FilterComboBox1 = new TFilterComboBox(Panel1);
    FilterComboBox1->setObjectName("FilterComboBox1");
    FilterComboBox1->setAccessibleName("File filter");
    // Stays hidden and serves as a go-between: typing *.bak in filterCB makes filterCBChange set
    // "custom files|*.bak" here, and setFileList below ties this box to the file list.
    FilterComboBox1->setVisible(false);
    filterRow->addWidget(filefilterL);
    filterRow->addWidget(filterCB, 1);
    m_fileList = new TFileListBox(Panel1);
    m_fileList->setObjectName("FileListBox1");
    m_fileList->setAccessibleName("Files");
    FilterComboBox1->setFileList(m_fileList);
    m_dlb1->setFileList(m_fileList);

    left->addWidget(sourceL);
    left->addWidget(DriveComboBox1);
    // Tree and file list share the spare height 3 to 1.
    left->addWidget(treeHolder, 3);
    left->addLayout(filterRow);
    left->addWidget(m_fileList, 1);

    auto* right = new QVBoxLayout;
    QLabel* label6 = label("Label6", "Item to add:", Panel1);
    AddfnE = new QLineEdit(Panel1);
    AddfnE->setObjectName("AddfnE");
    AddfnE->setAccessibleName("Item to add");
    label6->setBuddy(AddfnE);
    AddfnB = button("AddfnB", "Add", "Add", Panel1);
    AddfnB->setToolTip("Click here to add above item to the list of items (files or complete "
                       "directories) to copy to destination");
    Delete = button("Delete", "Delete from list", "Delete from list", Panel1);
    fdlistLB = new QListWidget(Panel1);
    fdlistLB->setObjectName("fdlistLB");
    fdlistLB->setAccessibleName("Items");
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(AddfnB);
    addRow->addWidget(Delete);
    addRow->addStretch(1);
    right->addWidget(label6);
    right->addWidget(AddfnE);
    right->addLayout(addRow);
    right->addWidget(fdlistLB, 1);

    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    return Panel1;
}

// The grid holds the destination fields in columns 0 to 2 and the checks in columns 4 to 6.
// Columns 2 and 3 take the spare width, which pushes the checks to the right edge. m_checkButtons
// is filled on the way.
QWidget* TprojecteditF::buildDestinationArea() {
    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    auto* grid = new QGridLayout(Panel2);
    grid->setContentsMargins(0, 0, 0, 0);

    destL = label("destL", "Destination", Panel2);
    destdriveC = new ui::NamedComboBox(Panel2);
    destdriveC->setObjectName("destdriveC");
    destdriveC->setAccessibleName("Destination drive");
    destdriveC->setEditable(true);
    destdriveC->setInsertPolicy(QComboBox::NoInsert);
    destdriveC->addItem("<default>");
    // Lists all 26 letters whether or not a folder is mapped to them, so a project can name a
    // drive that is absent at the moment.
    for (char c = 'a'; c <= 'z'; ++c) {
        destdriveC->addItem(QString("%1:").arg(QChar(c)));
        // A mapped letter's folder shows as its tooltip, in the list and on the box.
        destdriveC->setItemData(destdriveC->count() - 1, driveToolTip(c), Qt::ToolTipRole);
    }
    // The empty entry lets the user clear the destination from the list; Saveproj refuses to save
    // while it is chosen.
    destdriveC->addItem(QString());
    connect(destdriveC, &QComboBox::currentTextChanged, destdriveC, [this](const QString& text) {
        // "t" and "t:" both count as a drive and get that letter's tooltip. "<default>" is too
        // long and "1" is no letter, so the tooltip is taken away for them.
        const bool drive = text.size() >= 1 && text.size() <= 2 && text.at(0).isLetter() &&
                           (text.size() == 1 || text.at(1) == QChar(':'));
        destdriveC->setToolTip(drive ? driveToolTip(text.at(0).toLatin1()) : QString());
    });
    // The first entry added became the current one. Undoing that makes a new project start without
    // a destination, so Saveproj insists on a choice instead of silently taking "<default>".
    destdriveC->setCurrentIndex(-1);
    destdriveC->setEditText(QString());
    // No completion either: it would turn a typed t into t: and let more letters follow.
    destdriveC->setCompleter(nullptr);
    destdriveC->lineEdit()->setValidator(new OneTypedCharacter(destdriveC));
    QLabel* label2 = label("Label2", "Kind of drive:", Panel2);
    destkindC = new ui::NamedComboBox(Panel2);
    destkindC->setObjectName("destkindC");
    destkindC->setAccessibleName("Kind of drive");
    destkindC->setEditable(true);
    destkindC->setInsertPolicy(QComboBox::NoInsert);
    destkindC->addItems(
        {"ZIP100MB", "ZIP200MB", "JAZZ1GB", "JAZZ2GB", "CDR", "CDRW", "HD", "type here..."});
    // Cleared for the same reason as the destination box, though Saveproj accepts an empty kind.
    destkindC->setCurrentIndex(-1);
    destkindC->setEditText(QString());
    label2->setBuddy(destkindC);
    QLabel* label1 = label("Label1", "Project name (Eg label of destination disk)", Panel2);
    projnameE = new QLineEdit(Panel2);
    projnameE->setObjectName("projnameE");
    projnameE->setAccessibleName("Project name");
    label1->setBuddy(projnameE);

    SaveprojB = button("SaveprojB", "&Save", "Save", Panel2);
    canceleditB = button("canceleditB", "Cancel", "Cancel", Panel2);
    // In the caption "&&" shows one ampersand and "&R" makes R the shortcut; the accessible name
    // is plain text and needs neither.
    RunB = button("RunB", "Save && &Run", "Save & Run", Panel2);
    HelpB = new QToolButton(Panel2);
    HelpB->setObjectName("HelpB");
    HelpB->setAccessibleName("Help");
    HelpB->setToolTip("Help");
    HelpB->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    HelpB->setAutoRaise(true);

    grid->addWidget(destL, 0, 0, 1, 2);
    grid->addWidget(destdriveC, 1, 0);
    grid->addWidget(label2, 1, 1);
    grid->addWidget(destkindC, 1, 2);
    grid->addWidget(label1, 2, 0, 1, 2);
    grid->addWidget(projnameE, 2, 2);

    // One line of the checks. result and check point at the window's own members, which the loop
    // below fills, so a new check needs its names and its members in one place.
    struct Row {
        const char* labelName;
        const char* caption;
        const char* resultName;
        const char* resultAccessible;
        const char* buttonName;
        const char* buttonAccessible;
        const char* stopAccessible;
        editor::CheckButton which;
        QLabel** result;
        QPushButton** check;
    };
    const Row rows[] = {
        {"Label7", "Selected size:", "selsizeL", "Selected size", "checkselsizeB",
         "Check selected size", "Stop checking selected size", editor::CheckButton::checkselsizeB,
         &selsizeL, &checkselsizeB},
        {"Label8", "Directory count:", "DirCountL", "Directory count", "CheckDirCountB",
         "Check directory count", "Stop counting directories", editor::CheckButton::CheckDirCountB,
         &DirCountL, &CheckDirCountB},
        {"Label9", "Actual free size:", "actfreesizeL", "Actual free size", "CheckactfreesizeB",
         "Check actual free size", "Stop checking actual free size",
         editor::CheckButton::CheckactfreesizeB, &actfreesizeL, &CheckactfreesizeB},
    };
    // Grid rows 0 to 2 take the three checks; Check All follows in row 3.
    int line = 0;
    for (const Row& row : rows) {
        grid->addWidget(label(row.labelName, row.caption, Panel2), line, 4);
        *row.result = label(row.resultName, "not checked", Panel2);
        (*row.result)->setAccessibleName(row.resultAccessible);
        (*row.result)->setAccessibleDescription((*row.result)->text());
        grid->addWidget(*row.result, line, 5);
        *row.check = button(row.buttonName, "Check", row.buttonAccessible, Panel2);
        grid->addWidget(*row.check, line, 6);
        // Keeps the idle caption and both accessible names, because showCheckRunning overwrites
        // them on the button and must be able to put them back.
        m_checkButtons.push_back(
            {row.which, *row.check, "Check", row.buttonAccessible, row.stopAccessible});
        ++line;
    }
    CheckAllB = button("CheckAllB", "Check All", "Check All", Panel2);
    grid->addWidget(CheckAllB, 3, 6);
    m_checkButtons.push_back(
        {editor::CheckButton::CheckAllB, CheckAllB, "Check All", "Check All", "Stop Check All"});

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SaveprojB);
    buttons->addWidget(canceleditB);
    buttons->addWidget(RunB);
    buttons->addStretch(1);
    buttons->addWidget(HelpB);
    grid->addLayout(buttons, 3, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(3, 1);
    return Panel2;
}

// Runs once both areas are built, so the texts set while building call none of the logic's
// handlers.
void TprojecteditF::connectHandlers() {
    editor::EditorLogic* logic = m_logic.get();
    editor::SelectionChecks* checks = m_checks.get();
    connect(DriveComboBox1, &TDriveComboBox::changed, this,
            [this, logic] { logic->DriveComboBox1Change(DriveComboBox1->Drive()); });
    // The chain for a chosen folder starts here: ST1Change moves the hidden list, whose changed
    // signal runs dlb1Change, and that writes the item to add. If the list already stands on the
    // folder, ST1Change calls dlb1Change itself.
    m_tree->setOnChange([logic] { logic->ST1Change(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the window's coordinates, while popup wants those of the screen.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_pm1->popup(mapToGlobal(at)); });
    connect(m_dlb1, &TDirectoryListBox::changed, this, [logic] { logic->dlb1Change(); });
    // The drive box shows the drive of the folder chosen in the tree.
    connect(m_dlb1, &TDirectoryListBox::changed, DriveComboBox1, [this] {
        const std::string folder = m_dlb1->Directory();
        // C:\Data moves the drive box to C; a path without a drive letter leaves it as it is.
        if (folder.size() >= 2 && folder[1] == ':')
            DriveComboBox1->showDrive(folder.front());
    });
    connect(m_dlb1, &TDirectoryListBox::doubleClicked, this, [logic] { logic->dlb1DblClick(); });
    connect(m_dlb1, &TDirectoryListBox::failed, this, [this](platform::WinError e) {
        toolkit::errormsg(*m_deps.dialogs, "I/O error " + std::to_string(static_cast<unsigned>(e)));
    });
    connect(filterCB, &QComboBox::currentTextChanged, this, [logic] { logic->filterCBChange(); });
    connect(m_fileList, &QListWidget::itemDoubleClicked, this,
            [logic] { logic->FileListBox1DblClick(); });
    connect(AddfnB, &QPushButton::clicked, this, [logic] { logic->AddfnBClick(); });
    connect(Delete, &QPushButton::clicked, this, [logic] { logic->DeleteClick(); });
    connect(SaveprojB, &QPushButton::clicked, this, [logic] { logic->SaveprojBClick(); });
    connect(RunB, &QPushButton::clicked, this, [logic] { logic->RunBClick(); });
    connect(canceleditB, &QPushButton::clicked, this, [logic] { logic->canceleditBClick(); });
    connect(HelpB, &QToolButton::clicked, this, [logic] { logic->HelpBClick(); });
    connect(projnameE, &QLineEdit::textChanged, this, [logic] { logic->projnameEChange(); });
    connect(Createfolder1, &QAction::triggered, this, [logic] { logic->Createfolder1Click(); });
    connect(Removefolder1, &QAction::triggered, this, [logic] { logic->Removefolder1Click(); });
    connect(checkselsizeB, &QPushButton::clicked, this, [checks] { checks->checkselsizeBClick(); });
    connect(CheckDirCountB, &QPushButton::clicked, this,
            [checks] { checks->CheckDirCountBClick(); });
    connect(CheckactfreesizeB, &QPushButton::clicked, this,
            [checks] { checks->CheckactfreesizeBClick(); });
    connect(CheckAllB, &QPushButton::clicked, this, [checks] { checks->CheckAllBClick(); });
}

// ---- events ---------------------------------------------------------------------------------

bool TprojecteditF::eventFilter(QObject* watched, QEvent* event) {
    // Being installed on the application too, this also sees events of other windows and of
    // objects that are no widgets, hence the tests on watched below.
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Esc closes an open menu or drop-down list first; only then the editor. Whether
            // one was open is noted when the press is first seen (this filter sees every event
            // of the application first): the pop-up may have closed by the time the press
            // reaches one of the editor's own controls.
            const auto* key = static_cast<QKeyEvent*>(event);
            // A later press may reuse the address of an earlier event, so the time is compared as
            // well. If a drop-down list is open when a press is first seen, forPopup becomes true
            // and stays true for that press, even if the list has closed when the same event
            // arrives at a control.
            if (key != m_escape.event || key->timestamp() != m_escape.time)
                m_escape = {key, key->timestamp(), popupOpen()};
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!m_escape.forPopup && widget && widget->window() == this) {
                escapePressed();
                // Consumed here, because the same press, handled again by the control or by
                // keyPressEvent, could go on from stopping a check to closing the editor.
                return true;
            }
            return false;
        }
        break;
    // The destination box is editable, so a focus event of its inner edit counts as one of the box
    // itself.
    case QEvent::FocusIn:
        if (watched == DriveComboBox1)
            m_logic->DriveComboBox1Enter();
        else if (watched == destdriveC || watched == destdriveC->lineEdit())
            m_logic->destdriveCEnter();
        break;
    case QEvent::FocusOut:
        if (watched == DriveComboBox1)
            m_logic->DriveComboBox1Exit();
        else if (watched == destdriveC || watched == destdriveC->lineEdit())
            m_logic->destdriveCExit();
        break;
    default:
        break;
    }
    // Focus events are merely observed: they go on to their widget like everything else that was
    // not consumed.
    return QDialog::eventFilter(watched, event);
}

bool TprojecteditF::popupOpen() {
    // Menus and opened drop-down lists are both pop-up widgets to Qt, so one test covers them.
    return QApplication::activePopupWidget() != nullptr;
}

void TprojecteditF::keyPressEvent(QKeyEvent* event) {
    // QDialog rejects itself on Esc. Taking the press first lets it stop a running check instead
    // of closing the window.
    if (event->key() == Qt::Key_Escape && !popupOpen() && !m_escape.forPopup) {
        escapePressed();
        return;
    }
    QDialog::keyPressEvent(event);
}

// While a check runs, Esc asks it to stop and the editor stays open. With none running the logic
// gets 27, the Esc character, and treats it as Cancel.
void TprojecteditF::escapePressed() {
    if (m_checks->running())
        m_checks->stop();
    else
        m_logic->FormKeyPress(27);
}

void TprojecteditF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt can send another show event when a minimised window is restored; maximising and choosing
    // the first folder must not be repeated then.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // FormShow: maximised, the tree on the user's desktop folder.
    setWindowState(windowState() | Qt::WindowMaximized);
    // A shell tree whose root is the desktop shows that folder already (the root's path) and
    // was built before the editor listened to it: the hidden list follows it here.
    const std::string desktop = desktopFolder();
    // If the tree stands elsewhere, setPath moves it and its change callback does the rest. If it
    // is already on the desktop folder, or no such folder is known, no change would be reported,
    // so ST1Change is called directly for the folder it shows. A tree without a path is left
    // alone.
    if (!desktop.empty() && m_tree->Path() != desktop)
        m_tree->setPath(desktop);
    else if (!m_tree->Path().empty())
        m_logic->ST1Change();
    // Called directly because resizes that arrive before the window is visible are passed over;
    // this is what first hides the main window.
    m_logic->FormResize();
}

void TprojecteditF::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A resize while the editor is not on screen must not hide the main window, which FormClose
    // has brought back by the time the editor is closed.
    if (isVisible())
        m_logic->FormResize();
}

void TprojecteditF::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Minimising need not change the size, so the state change is reported as well. A second call
    // merely repeats the same show or hide.
    if (event->type() == QEvent::WindowStateChange && isVisible())
        m_logic->FormResize();
}

// The editor's buttons, Esc and the window's close box all end here, since QDialog's accept and
// reject call done as well.
void TprojecteditF::done(int result) {
    // A check still walking is stopped and waited for: nothing of it outlives the window.
    m_checks->cancel();
    // The main window is asked for before QDialog::done hides this one, so the user is not left
    // without a window in between.
    m_logic->FormClose();
    QDialog::done(result);
}

// ---- EditorView -----------------------------------------------------------------------------

std::string TprojecteditF::caption() const {
    return s8(windowTitle());
}

std::string TprojecteditF::statusText() const {
    return s8(StatusBar1->currentMessage());
}

std::string TprojecteditF::text(Field field) const {
    switch (field) {
    case Field::AddfnE:
        return s8(AddfnE->text());
    case Field::destdriveC:
        return s8(destdriveC->currentText());
    case Field::destkindC:
        return s8(destkindC->currentText());
    case Field::projnameE:
        return s8(projnameE->text());
    case Field::filterCB:
        return s8(filterCB->currentText());
    }
    // Reached just for a value outside the enum. Leaving out a default label lets a compiler warn
    // when a new Field has no case.
    return {};
}

void TprojecteditF::setText(Field field, const std::string& text) {
    switch (field) {
    case Field::AddfnE:
        AddfnE->setText(q(text));
        break;
    case Field::destdriveC:
        // Sets the text and selects no entry, so a destination read from a project shows as stored
        // even if the list lacks it.
        destdriveC->setEditText(q(text));
        break;
    case Field::destkindC:
        destkindC->setEditText(q(text));
        break;
    case Field::projnameE:
        // A changed name also fires textChanged, so loading a project puts its save path into the
        // status bar.
        projnameE->setText(q(text));
        break;
    case Field::filterCB:
        filterCB->setEditText(q(text));
        break;
    }
}

void TprojecteditF::focusField(Field field) {
    switch (field) {
    case Field::AddfnE:
        AddfnE->setFocus();
        break;
    case Field::destdriveC:
        destdriveC->setFocus();
        break;
    case Field::destkindC:
        destkindC->setFocus();
        break;
    case Field::projnameE:
        projnameE->setFocus();
        break;
    case Field::filterCB:
        filterCB->setFocus();
        break;
    }
}

int TprojecteditF::itemCount() const {
    return fdlistLB->count();
}

std::string TprojecteditF::itemAt(int index) const {
    const QListWidgetItem* item = fdlistLB->item(index);
    // Qt answers an index out of range with null, which becomes an empty text here.
    return item ? s8(item->text()) : std::string();
}

// Does not look for duplicates: AddfnBClick tests for them beforehand, and loadProject takes the
// file's items as they are.
void TprojecteditF::appendItem(const std::string& text) {
    fdlistLB->addItem(q(text));
}

void TprojecteditF::deleteItem(int index) {
    // takeItem hands the entry over to the caller, who must delete it; for an index out of range
    // it gives null, and deleting that does nothing. Later entries move up by one, which is why
    // AddfnBClick removes from the last index back.
    delete fdlistLB->takeItem(index);
    // As in a list box of the system: after a deletion no entry is chosen, so that a second
    // click deletes nothing the user did not choose.
    fdlistLB->setCurrentItem(nullptr);
    fdlistLB->clearSelection();
}

int TprojecteditF::selectedItem() const {
    const QListWidgetItem* item = fdlistLB->currentItem();
    // The current entry is where the keyboard stands and need not be selected. It must be both to
    // count; otherwise -1 makes DeleteClick do nothing.
    return item && item->isSelected() ? fdlistLB->row(item) : -1;
}

QLabel* TprojecteditF::checkLabel(CheckLabel which) const {
    switch (which) {
    case CheckLabel::selsizeL:
        return selsizeL;
    case CheckLabel::DirCountL:
        return DirCountL;
    case CheckLabel::actfreesizeL:
        return actfreesizeL;
    }
    // Callers use the result without a test, so even a value outside the enum must yield a label.
    return selsizeL;
}

std::string TprojecteditF::checkText(CheckLabel which) const {
    return s8(checkLabel(which)->text());
}

void TprojecteditF::setCheckText(CheckLabel which, const std::string& text) {
    QLabel* result = checkLabel(which);
    result->setText(q(text));
    // The label's name says which result it is; screen readers read the result here.
    result->setAccessibleDescription(q(text));
}

// The logic's hints and the application's hints share this one bar, and the latest text replaces
// the one before.
void TprojecteditF::setStatus(const std::string& text) {
    if (text.empty()) {
        StatusBar1->clearMessage();
        return;
    }
    StatusBar1->showMessage(q(text));
    // Painted at once: the free-size check asks the system on this thread, and a text set and
    // cleared within one handler would never be seen.
    if (StatusBar1->isVisible())
        StatusBar1->repaint();
}

void TprojecteditF::showCheckRunning(std::optional<editor::CheckButton> running) {
    for (const CheckButtonNames& b : m_checkButtons) {
        // An empty optional equals no button. With CheckDirCountB running, that button reads Stop
        // and stays enabled while the other three keep their captions and are disabled; with none
        // running, all four get their idle names and are enabled.
        const bool stops = running == b.which;
        b.button->setText(stops ? QStringLiteral("Stop") : b.caption);
        b.button->setAccessibleName(stops ? b.stopAccessible : b.accessible);
        b.button->setEnabled(stops || !running);
    }
}

void TprojecteditF::setCaption(const std::string& text) {
    setWindowTitle(q(text));
}

void TprojecteditF::closeEditor(bool ok) {
    // Going through done cancels a check and closes the logic before exec returns in openprojedit.
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

bool TprojecteditF::isMinimised() const {
    // Tests the one flag instead of comparing the whole state, because a maximised window, as this
    // one starts, keeps that flag while minimised.
    return windowState() & Qt::WindowMinimized;
}

std::string TprojecteditF::dlbDirectory() const {
    return m_dlb1->Directory();
}

platform::WinError TprojecteditF::setDlbDirectory(const std::string& folder) {
    // ST1Change looks at the result for failure alone; on success the list's changed signal
    // carries on.
    return m_dlb1->setDirectory(folder);
}

platform::WinError TprojecteditF::dlbListingError() const {
    return m_dlb1->listingError();
}

void TprojecteditF::setFileFilter(const std::string& filter) {
    FilterComboBox1->setFilter(filter);
}

std::string TprojecteditF::selectedFile() const {
    return m_fileList->FileName();
}
