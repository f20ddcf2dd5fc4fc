/*
 * Breaks a text into lines for a given width, and both measures and paints a label from those
 * lines. Height and painting go through wrappedLines() with the same font and the width left
 * inside the margins, so the height asked for fits the lines drawn. The lines are worked out anew
 * at each call, so a changed text, font or width needs no reset here.
 */
#include "wrapping_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Lays the text out at width, one paragraph per line of the text; each line as (start, length).
template <typename Line> void layOut(const QString& text, const QFont& font, int width, Line line) {
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            // Margins can leave a width of zero or less in a very narrow label; one pixel keeps
            // the layout valid, breaking wherever it must.
            l.setLineWidth(std::max(1, width));
            line(paragraph.mid(l.textStart(), l.textLength()));
            any = true;
        }
        layout.endLayout();
        // A paragraph for which the layout made no line still counts as one empty line, so blank
        // lines keep their height.
        if (!any)
            line(QString());
    }
}

} // namespace

QStringList wrappedLines(const QString& text, const QFont& font, int width) {
    QStringList lines;
    layOut(text, font, width, [&](const QString& l) { lines.push_back(l); });
    return lines;
}

WrappingLabel::WrappingLabel(const QString& text, int preferredWidth, QWidget* parent)
    : QLabel(text, parent), m_preferredWidth(preferredWidth) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int lines =
        int(wrappedLines(text(), font(), width - m.left() - m.right() - 2 * margin()).size());
    // The margins taken off the width above have their counterparts added to the height here;
    // paintEvent() leaves out the same borders.
    return lines * fontMetrics().lineSpacing() + m.top() + m.bottom() + 2 * margin();
}

QSize WrappingLabel::sizeHint() const {
    // As wide as the longest line of the text, up to the preferred width.
    int natural = 0;
    // The extra pixel keeps a line that just fits from wrapping through rounding. With a preferred
    // width of 320, a longest line of 199 asks for 200, and one of 900 asks for 320 and wraps.
    for (const QString& line : text().split(QLatin1Char('\n')))
        natural = std::max(natural, fontMetrics().horizontalAdvance(line) + 1);
    const QMargins m = contentsMargins();
    const int width = std::min(natural, m_preferredWidth) + m.left() + m.right() + 2 * margin();
    return {width, heightForWidth(width)};
}

// The minimum equals the preferred size, so a layout that respects it does not squeeze lines out
// of view.
QSize WrappingLabel::minimumSizeHint() const {
    return sizeHint();
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // drawText() takes the baseline, not the top, hence the ascent before the first line.
    int y = area.top() + fontMetrics().ascent();
    for (const QString& line : wrappedLines(text(), font(), area.width())) {
        painter.drawText(area.left(), y, line);
        y += fontMetrics().lineSpacing();
    }
}

} // namespace ui
