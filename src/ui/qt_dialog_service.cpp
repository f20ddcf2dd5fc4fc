/*
 * Shows the program's questions and messages through Qt's dialogs and turns the answers back into
 * 8-bit strings. Message and yes/no calls build their box with messageBoxOf() and differ only in
 * buttons, default button and how the result is read. File filters arrive as description and mask
 * pairs separated by bars and pass through qtFileFilter(), which splits them, cleans each
 * description and joins the patterns again. Each dialog call blocks until the user answers, and a
 * cancelled input or file dialog gives an empty optional.
 */
#include "qt_dialog_service.h"

#include "platform/drive_map.h"
#include "qt_text.h"
#include "wrapping_label.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>

namespace ui {

namespace {

// The None kind leaves the switch and ends at the last return, as a value outside the enumeration
// would.
QMessageBox::Icon iconOf(platform::MsgKind kind) {
    switch (kind) {
    case platform::MsgKind::Error:
        return QMessageBox::Critical;
    case platform::MsgKind::Warning:
        return QMessageBox::Warning;
    case platform::MsgKind::Confirmation:
        return QMessageBox::Question;
    case platform::MsgKind::Information:
        return QMessageBox::Information;
    case platform::MsgKind::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A box of no particular kind carries the application's name as its title.
QString titleOf(platform::MsgKind kind) {
    switch (kind) {
    case platform::MsgKind::Error:
        return QStringLiteral("Error");
    case platform::MsgKind::Warning:
        return QStringLiteral("Warning");
    case platform::MsgKind::Confirmation:
        return QStringLiteral("Confirm");
    case platform::MsgKind::Information:
        return QStringLiteral("Information");
    case platform::MsgKind::None:
        break;
    }
    return QApplication::applicationName();
}

// Empty parts are kept, because the caller pairs parts by position: "A||B" gives "A", "" and "B".
// A text without the separator gives one part, an empty text one empty part.
std::vector<std::string> splitBar(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : text) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// The patterns of a mask ("*.jpg;*.jpeg") as Qt matches them; "*.*" matches every name.
std::vector<std::string> qtPatterns(const std::string& mask) {
    std::vector<std::string> patterns;
    std::string cur;
    // The added ";" ends the last pattern like the others, so no extra step is needed after the
    // loop. Blanks separate too, and the empty piece between ";" and a blank is dropped: "*.jpg;
    // *.jpeg" gives two patterns.
    for (const char c : mask + ";") {
        if (c != ';' && c != ' ') {
            cur += c;
            continue;
        }
        if (!cur.empty())
            patterns.push_back(cur == "*.*" ? std::string("*") : cur);
        cur.clear();
    }
    return patterns;
}

// Qt separates the patterns of one filter entry by blanks, not by ";".
std::string joined(const std::vector<std::string>& patterns) {
    std::string out;
    for (const std::string& p : patterns)
        out += (out.empty() ? "" : " ") + p;
    return out;
}

// "Projects (*.vek)" with the mask *.vek: "Projects". A description that names its patterns
// already loses that list, so that the dialog shows each pattern once; any other text in
// brackets stays.
std::string withoutOwnPatterns(const std::string& description,
                               const std::vector<std::string>& patterns) {
    // The last "(" is taken, so earlier brackets in the description stay. In "Projects (*.vek)",
    // 16 characters long, it stands at 9, and the 16 - 9 - 2 = 5 characters after it are "*.vek".
    const auto open = description.rfind('(');
    if (description.empty() || description.back() != ')' || open == std::string::npos)
        return description;
    const std::string inside = description.substr(open + 1, description.size() - open - 2);
    // Both sides have gone through qtPatterns(), so "(*.*)" matches a mask of "*.*" although the
    // mask is now "*". Order counts: the same patterns in another order leave the description
    // unchanged.
    if (qtPatterns(inside) != patterns)
        return description;
    std::string rest = description.substr(0, open);
    while (!rest.empty() && rest.back() == ' ')
        rest.pop_back();
    return rest;
}

} // namespace

std::unique_ptr<QMessageBox> messageBoxOf(platform::MsgKind kind, const std::string& text,
                                          bool yesNo) {
    const QString whole = q(text);
    auto box = std::make_unique<QMessageBox>(
        iconOf(kind), titleOf(kind), whole,
        yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText); // a name such as "<b>" is shown as it is
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        // The box's own label breaks lines at blanks only, so that a long path runs past the
        // box's edge. A label of ours takes its place and wraps such a path where it must; the
        // text stays whole for screen readers and for a copy (Ctrl+C copies the box's text).
        if (auto* own = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            int row = 0;
            int column = 0;
            int rows = 0;
            int columns = 0;
            // The new label takes the cell and span of the old one, so the icon and buttons keep
            // their places.
            grid->getItemPosition(grid->indexOf(own), &row, &column, &rows, &columns);
            // Sixty average characters, but at least 320 pixels: an average width of 5 gives 300
            // and so 320, a width of 7 gives 420.
            const int preferred = std::max(own->fontMetrics().averageCharWidth() * 60, 320);
            auto* wrapping = new WrappingLabel(whole, preferred, box.get());
            wrapping->setObjectName(QStringLiteral("textL"));
            wrapping->setContentsMargins(own->contentsMargins());
            wrapping->setTextInteractionFlags(Qt::NoTextInteraction);
            // Hidden, not deleted: the message box still holds this label and reads its own text
            // from it.
            own->hide();
            grid->addWidget(wrapping, row, column, rows, columns);
        }
        // A short text must not leave the box too narrow for its caption and the title bar's
        // buttons.
        const int captionWidth = box->fontMetrics().horizontalAdvance(box->windowTitle()) + 3 * 32;
        // A spacer without height in a new last row, across all columns, widens the grid without
        // adding a gap.
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (yesNo)
        box->setEscapeButton(QMessageBox::No); // closing the box counts as No
    return box;
}

void QtDialogService::message(platform::MsgKind kind, const std::string& text) {
    messageBoxOf(kind, text, false)->exec();
}

bool QtDialogService::askYesNo(platform::MsgKind kind, const std::string& text) {
    // exec() returns the standard button that was chosen, so anything but Yes is a no.
    return messageBoxOf(kind, text, true)->exec() == QMessageBox::Yes;
}

bool QtDialogService::askYesNoDefaultNo(platform::MsgKind kind, const std::string& text) {
    const auto box = messageBoxOf(kind, text, true);
    // Pressing Enter at once then answers No, which suits questions where a hasty Yes would do
    // harm.
    box->setDefaultButton(QMessageBox::No);
    return box->exec() == QMessageBox::Yes;
}

std::optional<std::string> QtDialogService::inputBox(const std::string& title,
                                                     const std::string& prompt,
                                                     const std::string& initial) {
    bool ok = false;
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), q(title), q(prompt),
                                                 QLineEdit::Normal, q(initial), &ok);
    // The flag, not the text, tells a cancel from an answer: an empty text confirmed with OK is
    // returned as an empty string.
    if (!ok)
        return std::nullopt;
    return s8(answer);
}

std::optional<std::string> QtDialogService::openFile(const std::string& title,
                                                     const std::string& filter,
                                                     const std::string& initialFolder) {
    QString startDir;
    // When there is no initial folder, or it has no host path, startDir stays empty and Qt chooses
    // where to begin.
    if (!initialFolder.empty()) {
        if (auto host = platform::toHostPath(initialFolder))
            startDir = q(*host);
    }
    const QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), q(title),
                                                        startDir, q(qtFileFilter(filter)));
    if (chosen.isEmpty())
        return std::nullopt;
    return platform::toWindowsPath(s8(chosen));
}

std::optional<std::string> QtDialogService::chooseFolder(const std::string& title,
                                                         const std::string& initialFolder) {
    const QString chosen =
        QFileDialog::getExistingDirectory(QApplication::activeWindow(), q(title), q(initialFolder));
    if (chosen.isEmpty())
        return std::nullopt;
    return s8(chosen);
}

std::string qtFileFilter(const std::string& windowsFilter) {
    if (windowsFilter.empty())
        return {};
    const auto parts = splitBar(windowsFilter, '|');
    std::string out;
    // Parts are taken in twos, and a last description without a mask is left out. "Projects
    // (*.vek)|*.vek|All|*.*" has four parts: the first pair gives "Projects (*.vek)", the second
    // "All (*)", joined by ";;".
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::vector<std::string> patterns = qtPatterns(parts[i + 1]);
        if (!out.empty())
            out += ";;";
        out += withoutOwnPatterns(parts[i], patterns) + " (" + joined(patterns) + ")";
    }
    return out;
}

} // namespace ui
