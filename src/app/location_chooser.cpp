#include "location_chooser.h"

#include "option_rules.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString q(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}
std::string s8(const QString& s) {
    return s.toLocal8Bit().toStdString();
}

std::string driveRoot(char letter) {
    return std::string(1, letter) + ":\\";
}

} // namespace

TVekLocxxxF::TVekLocxxxF(platform::DialogService& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs) {
    setObjectName("VekLocxxxF");
    setWindowTitle("Search Location ");
    resize(489, 233);
    setSizeGripEnabled(true);

    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName("DriveComboBox1");
    DirectoryListBox1 = new QListWidget(this);
    DirectoryListBox1->setObjectName("DirectoryListBox1");
    Label2 = new QLabel("Resulting location", this);
    Label2->setObjectName("Label2");
    locxxxE = new QLineEdit(this);
    locxxxE->setObjectName("locxxxE");
    resultL = new QLabel(this);
    resultL->setObjectName("resultL");
    resultL->setVisible(false);
    SavelocB = new QPushButton("Ok", this);
    SavelocB->setObjectName("SavelocB");
    SavelocB->setAutoDefault(false);
    CancelB = new QPushButton("Cancel", this);
    CancelB->setObjectName("CancelB");
    CancelB->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DriveComboBox1);
    layout->addWidget(DirectoryListBox1, 1);
    layout->addWidget(Label2);
    layout->addWidget(locxxxE);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SavelocB);
    buttons->addWidget(CancelB);
    layout->addLayout(buttons);

    connect(SavelocB, &QPushButton::clicked, this, [this] { SavelocBClick(); });
    connect(CancelB, &QPushButton::clicked, this, [this] { CancelBClick(); });
    connect(DirectoryListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { folderClicked(i); });
    connect(DriveComboBox1, &QComboBox::activated, this, [this](int index) {
        const QString text = DriveComboBox1->itemText(index);
        if (!text.isEmpty())
            changeFolder(driveRoot(text.at(0).toLatin1()));
    });

    fillDrives();
    std::string start = platform::currentFolder();
    if (start.empty() && DriveComboBox1->count() > 0)
        start = driveRoot(DriveComboBox1->itemText(0).at(0).toLatin1());
    m_folder = start;
    fillFolders();
}

void TVekLocxxxF::fillDrives() {
    DriveComboBox1->clear();
    for (char c = 'A'; c <= 'Z'; ++c)
        if (platform::drives().isMapped(c))
            DriveComboBox1->addItem(QString("%1:").arg(QChar(c).toLower()));
    if (!m_folder.empty()) {
        const int index =
            DriveComboBox1->findText(QString("%1:").arg(QChar(m_folder[0]).toLower()));
        if (index >= 0)
            DriveComboBox1->setCurrentIndex(index);
    }
}

void TVekLocxxxF::fillFolders() {
    DirectoryListBox1->clear();
    if (m_folder.size() < 3)
        return;
    // The way down from the drive root to the folder, then the folders in it.
    std::vector<std::string> chain{m_folder.substr(0, 3)};
    for (std::size_t i = m_folder.find('\\', 3); i != std::string::npos;
         i = m_folder.find('\\', i + 1))
        chain.push_back(m_folder.substr(0, i));
    if (m_folder.size() > 3)
        chain.push_back(m_folder);
    int depth = 0;
    for (const auto& folder : chain) {
        const auto slash = folder.find_last_of('\\');
        const std::string name = folder.size() == 3 ? folder : folder.substr(slash + 1);
        auto* item = new QListWidgetItem(QString(depth * 2, ' ') + q(name), DirectoryListBox1);
        item->setData(Qt::UserRole, q(folder));
        ++depth;
    }
    DirectoryListBox1->setCurrentRow(DirectoryListBox1->count() - 1);
    std::vector<std::string> names;
    platform::DirListing listing(m_folder);
    platform::DirEntry entry;
    while (listing.isOpen() && listing.next(entry))
        if (entry.isDirectory && !entry.name.empty() && entry.name.front() != '.')
            names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    const std::string base = m_folder.back() == '\\' ? m_folder : m_folder + "\\";
    for (const auto& name : names) {
        auto* item = new QListWidgetItem(QString(depth * 2, ' ') + q(name), DirectoryListBox1);
        item->setData(Qt::UserRole, q(base + name));
    }
    const int index = DriveComboBox1->findText(QString("%1:").arg(QChar(m_folder[0]).toLower()));
    if (index >= 0)
        DriveComboBox1->setCurrentIndex(index);
}

void TVekLocxxxF::changeFolder(const std::string& folder) {
    m_folder = folder;
    fillFolders();
    DirectoryListBox1Change();
}

void TVekLocxxxF::folderClicked(QListWidgetItem* item) {
    if (!item)
        return;
    const std::string folder = s8(item->data(Qt::UserRole).toString());
    if (folder != m_folder)
        changeFolder(folder);
}

void TVekLocxxxF::DirectoryListBox1Change() {
    locxxxE->setText(q(m_folder));
}

void TVekLocxxxF::setLocationText(const std::string& text) {
    locxxxE->setText(q(text));
}

std::string TVekLocxxxF::result() const {
    return s8(resultL->text());
}

std::string TVekLocxxxF::askLocation(const std::string& caption, const std::string& preset) {
    setWindowTitle(q(caption));
    setLocationText(preset);
    resultL->clear();
    fillDrives();
    if (exec() == QDialog::Accepted)
        return result();
    return {};
}

void TVekLocxxxF::SavelocBClick() {
    const auto answer = app::locationAccept(s8(locxxxE->text()), m_dialogs);
    if (!answer.close)
        return;
    resultL->setText(q(answer.result));
    accept();
}

void TVekLocxxxF::CancelBClick() {
    reject();
}

void TVekLocxxxF::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        CancelBClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
