#pragma once
#include <QDialog>

#include <string>

class QComboBox;
class QPushButton;

namespace platform {
class DialogService;
}
namespace stored {
struct Settings;
}

// The allowed-drive dialog: "All" or one drive letter that runs may write to. It stores the
// setting itself when Ok (or Enter) accepts the text, exactly as typed.
class TalloweddestdriveF : public QDialog {
    Q_OBJECT
  public:
    TalloweddestdriveF(stored::Settings& settings, platform::DialogService& dialogs,
                       QWidget* parent = nullptr);

    // Presets the box with the setting and shows the dialog modally.
    void ask();
    void setDriveText(const std::string& text);

    void okBClick();
    void CancelBClick();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    stored::Settings& m_settings;
    platform::DialogService& m_dialogs;
    QComboBox* alloweddestdriveC;
    QPushButton* okB;
    QPushButton* CancelB;
};
