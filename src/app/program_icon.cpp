#include "program_icon.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace app {

namespace {

// Rendered at the usual sizes here, so that no icon-engine plugin is needed for it.
QIcon builtInIcon() {
    QSvgRenderer renderer(QStringLiteral(":/vekador/vekador.svg"));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon programIcon() {
    return QIcon::fromTheme(QStringLiteral("vekador"), builtInIcon());
}

void installProgramIcon() {
    QApplication::setWindowIcon(programIcon());
}

} // namespace app
