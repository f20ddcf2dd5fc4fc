#include "allowed_drive_dialog.h"

#include "option_rules.h"
#include "stored/settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TalloweddestdriveF::TalloweddestdriveF(stored::Settings& settings, platform::DialogService& dialogs,
                                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_settings(settings), m_dialogs(dialogs) {
    setObjectName("alloweddestdriveF");
    setWindowTitle("Limitation backup drives");
    setFixedSize(231, 173);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    auto label = [&](const char* name, const char* text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        layout->addWidget(l);
    };
    label("Label1", "For extra protection reasons you can give ");
    label("Label2", "the drive you usually write to:");
    alloweddestdriveC = new QComboBox(this);
    alloweddestdriveC->setObjectName("alloweddestdriveC");
    alloweddestdriveC->setAccessibleName("Allowed destination drive");
    alloweddestdriveC->setEditable(true);
    alloweddestdriveC->setInsertPolicy(QComboBox::NoInsert);
    alloweddestdriveC->addItem("All");
    for (char c = 'a'; c <= 'z'; ++c)
        alloweddestdriveC->addItem(QString(QChar(c)));
    alloweddestdriveC->setCurrentText("All");
    layout->addWidget(alloweddestdriveC);
    label("Label3", "When you try to run a project which would");
    label("Label4", "write to any other drive than given here,");
    label("Label5", "then you will get an error.");

    okB = new QPushButton("Ok", this);
    okB->setObjectName("okB");
    okB->setAccessibleName("Ok");
    okB->setAutoDefault(false);
    CancelB = new QPushButton("Cancel", this);
    CancelB->setObjectName("CancelB");
    CancelB->setAccessibleName("Cancel");
    CancelB->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(okB);
    buttons->addWidget(CancelB);
    layout->addLayout(buttons);

    connect(okB, &QPushButton::clicked, this, [this] { okBClick(); });
    connect(CancelB, &QPushButton::clicked, this, [this] { CancelBClick(); });
}

void TalloweddestdriveF::setDriveText(const std::string& text) {
    alloweddestdriveC->setCurrentText(
        QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

void TalloweddestdriveF::ask() {
    setDriveText(m_settings.alloweddrive);
    exec();
}

void TalloweddestdriveF::okBClick() {
    if (app::allowedDriveAccept(alloweddestdriveC->currentText().toLocal8Bit().toStdString(),
                                m_settings, m_dialogs))
        accept();
}

void TalloweddestdriveF::CancelBClick() {
    reject();
}

void TalloweddestdriveF::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        CancelBClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
