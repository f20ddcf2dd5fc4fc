/*
 * Queues reported lines and rewrites the memo from the queue in one go. Adding a line only marks
 * the view dirty; sync fills the memo first, as rows can be counted only once the text is laid
 * out, and then cuts from the top. The queue keeps lines whole, so a later markDirty and sync
 * starts from the full text again.
 */
#include "report_view.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace run {

namespace {
// A block may not be laid out yet, so this is forced before counting; an empty line still takes
// one row.
int rowsOf(const QPlainTextDocumentLayout* layout, const QTextBlock& block) {
    layout->ensureBlockLayout(block);
    return std::max(1, block.layout() ? block.layout()->lineCount() : 1);
}
} // namespace

void ReportView::add(const std::string& line) {
    m_lines.push_back(line);
    if (m_lines.size() > static_cast<std::size_t>(MaxRows))
        m_lines.pop_front();
    m_dirty = true;
}

void ReportView::sync() {
    if (!m_dirty)
        return;
    m_dirty = false;
    QString text;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i)
            text += QLatin1Char('\n');
        text +=
            QString::fromLocal8Bit(m_lines[i].data(), static_cast<qsizetype>(m_lines[i].size()));
    }
    m_memo->setPlainText(text);

    QTextDocument* doc = m_memo->document();
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(doc->documentLayout());
    if (layout) {
        int rows = 0;
        // Walks from the newest line upwards, so the rows that overflow are the oldest.
        for (QTextBlock block = doc->lastBlock(); block.isValid(); block = block.previous()) {
            const int n = rowsOf(layout, block);
            if (rows + n <= MaxRows) {
                rows += n;
                continue;
            }
            // Only the last rows of this line still fit: everything before them goes.
            const int keep = MaxRows - rows;
            // With 98 rows taken and a line of 5, keep is 2 and the cut falls at the start of row
            // index 3. With keep 0, length() includes the block's separator, so no empty line
            // stays behind.
            const int cutAt =
                keep > 0 ? block.layout()->lineAt(n - keep).textStart() : block.length();
            QTextCursor cursor(doc);
            cursor.setPosition(0);
            cursor.setPosition(block.position() + cutAt, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        }
    }
    m_memo->moveCursor(QTextCursor::End);
    m_memo->verticalScrollBar()->setValue(m_memo->verticalScrollBar()->maximum());
}

int ReportView::rowCount() const {
    QTextDocument* doc = m_memo->document();
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(doc->documentLayout());
    if (!layout || doc->isEmpty())
        return 0;
    int rows = 0;
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next())
        rows += rowsOf(layout, block);
    return rows;
}

} // namespace run
