#pragma once
#include <QLabel>
#include <QStringList>

class QFont;

namespace ui {

// The lines a text takes at a width: broken at blanks where it can, and inside a word (a long
// path) only where a word is wider than the line. The text itself is not changed.
[[nodiscard]] QStringList wrappedLines(const QString& text, const QFont& font, int width);

// A label that wraps its text as wrappedLines does, so that a long path is shown whole, wrapped
// where it must, while the label's text stays the text as given: a screen reader reads it, and
// a copy gives it, without a break inside the path. It asks for preferredWidth at most.
class WrappingLabel : public QLabel {
    Q_OBJECT
  public:
    WrappingLabel(const QString& text, int preferredWidth, QWidget* parent = nullptr);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int m_preferredWidth;
};

} // namespace ui
