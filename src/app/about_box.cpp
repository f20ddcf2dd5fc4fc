/*
 * Builds a small dialog of two centred labels above a Close button. The widgets are children of
 * the dialog and are deleted with it; Close ends the dialog as accepted.
 */
#include "about_box.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle("About...");
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel("Vekador", this);
    name->setObjectName("ProductName");
    QFont big = name->font();
    // Twice the label's own size, so a desktop font of 10 points gives 20.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    auto* version = new QLabel("Version 2.0", this);
    version->setObjectName("Version");
    version->setAlignment(Qt::AlignCenter);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("CloseB");
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(close, 0, Qt::AlignCenter);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
