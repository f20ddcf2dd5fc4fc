#pragma once
#include <QObject>

namespace ui {

// Whether the Escape key is held down at this moment, as the application has seen it: an
// event filter on the application object follows every key press and release of Escape.
// Auto-repeat presses keep the state; losing the focus clears it. After consume() only a
// fresh press (not an auto-repeat of the old one) counts as held again.
class EscapeKeyState : public QObject {
    Q_OBJECT
  public:
    // Installs itself on the running application; removed again when destroyed.
    explicit EscapeKeyState(QObject* parent = nullptr);
    ~EscapeKeyState() override;

    [[nodiscard]] bool isHeld() const { return m_held; }
    void consume();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool m_held = false;
    bool m_waitForFreshPress = false;
};

} // namespace ui
