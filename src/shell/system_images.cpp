/*
 * Builds the small-icon list and its two overlays from the desktop's icon theme, then shares the
 * result between callers. Each slot is first tried against a row of theme names, and whatever
 * stays null is painted by hand on a 16-pixel pixmap. The finished list is kept in a static
 * guarded by a mutex; a list made before the GUI application exists does not count as finished and
 * is built again on a later call.
 */
#include "system_images.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include <mutex>

namespace shell {

namespace {

// The theme's icon under the first name it knows.
QIcon themed(std::initializer_list<const char*> names) {
    // Order matters: the first name the theme has wins, so callers put the closest match first and
    // a broader one last.
    for (const char* name : names) {
        const QIcon found = QIcon::fromTheme(QString::fromLatin1(name));
        if (!found.isNull())
            return found;
    }
    return {};
}

// A plain 16-pixel picture for a theme without the icon: a coloured body, and for the open
// folder a lighter one.
QIcon drawn(int index) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(60, 60, 60));
    switch (index) {
    case icon::Folder:
    case icon::FolderOpen:
        p.setBrush(index == icon::Folder ? QColor(230, 190, 80) : QColor(245, 215, 120));
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 2, 5, 2);
        break;
    case icon::Drive:
    case icon::RemovableDrive:
        p.setBrush(index == icon::Drive ? QColor(170, 170, 170) : QColor(120, 150, 200));
        p.drawRect(1, 5, 13, 6);
        break;
    case icon::Home:
    case icon::Desktop:
    case icon::Computer:
        p.setBrush(index == icon::Home ? QColor(200, 120, 80) : QColor(90, 140, 200));
        p.drawRect(2, 2, 11, 8);
        p.drawLine(5, 13, 10, 13);
        break;
    default:
        p.setBrush(Qt::white);
        p.drawRect(3, 1, 9, 13);
        break;
    }
    return QIcon(pixmap);
}

QIcon drawnOverlay(bool link) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(link ? QColor(30, 30, 160) : QColor(160, 30, 30), 2));
    if (link) {
        p.drawLine(2, 13, 7, 8); // the link arrow
        p.drawLine(7, 8, 7, 11);
        p.drawLine(7, 8, 4, 8);
    } else {
        p.drawEllipse(1, 9, 6, 6); // the shared hand, as a plain mark
    }
    return QIcon(pixmap);
}

std::shared_ptr<const SystemImageList> build() {
    auto list = std::make_shared<SystemImageList>();
    list->icons.resize(icon::Count);
    // Theme lookups and pixmaps need a QGuiApplication, so without one the list goes back with its
    // eight slots null and both overlays unset.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return list;
    list->icons[icon::Folder] = themed({"folder", "inode-directory"});
    list->icons[icon::FolderOpen] = themed({"folder-open", "document-open-folder", "folder"});
    list->icons[icon::Drive] = themed({"drive-harddisk", "drive-harddisk-system"});
    list->icons[icon::RemovableDrive] =
        themed({"drive-removable-media", "media-removable", "drive-harddisk"});
    list->icons[icon::Home] = themed({"user-home", "folder-home", "folder"});
    list->icons[icon::Desktop] = themed({"user-desktop", "desktop", "folder"});
    list->icons[icon::Computer] = themed({"computer", "system"});
    list->icons[icon::File] = themed({"text-x-generic", "unknown", "application-x-generic"});
    // Must follow the theme lookups; the open folder, for instance, is drawn only when
    // "folder-open", "document-open-folder" and "folder" all gave nothing.
    for (int i = 0; i < icon::Count; ++i) {
        if (list->icons[static_cast<std::size_t>(i)].isNull())
            list->icons[static_cast<std::size_t>(i)] = drawn(i);
    }
    list->sharedOverlay = themed({"emblem-shared"});
    if (list->sharedOverlay.isNull())
        list->sharedOverlay = drawnOverlay(false);
    list->linkOverlay = themed({"emblem-symbolic-link", "emblem-link"});
    if (list->linkOverlay.isNull())
        list->linkOverlay = drawnOverlay(true);
    return list;
}

} // namespace

std::shared_ptr<const SystemImageList> systemImageList() {
    static std::mutex mutex;
    static std::shared_ptr<const SystemImageList> list;
    std::lock_guard lock(mutex);
    // Slot 0, the folder, is null only in a list built without the GUI application, since the
    // drawing pass fills it otherwise. Replacing the pointer leaves an earlier list intact for
    // callers who still hold it.
    if (!list || (list->icons.empty() || list->icons[0].isNull()))
        list = build();
    return list;
}

} // namespace shell
