#pragma once
#include <QDialog>

// The About box: the program's name and version and a Close button; Close and Esc close it.
class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* parent = nullptr);
};
