#pragma once
#include <QComboBox>

namespace ui {

// A combo box whose accessible name stays what it is (its label's caption: "Drive", "Kind of
// drive") while its value, the text it shows, is exposed apart: as the accessible value and
// as the text a screen reader reads. Qt's own interface for combo boxes on this platform hands
// out the current text as the name, so that the caption is lost.
class NamedComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit NamedComboBox(QWidget* parent = nullptr);
};

} // namespace ui
