#pragma once
#include <QObject>

#include <cstdint>
#include <memory>

namespace platform {
class MountWatcher;
}
class TShellTree;

// The shell tree's hidden window for device broadcasts. It hears the mount watcher (in the
// watcher's thread), posts each volume change to the GUI thread as WM_DEVICECHANGE with a
// volume record, and its window procedure hands arrivals and removals to the tree. The watcher
// must outlive the window.
class TShellTreeDeviceWindow : public QObject {
    Q_OBJECT
  public:
    TShellTreeDeviceWindow(TShellTree& tree, platform::MountWatcher* watcher);
    ~TShellTreeDeviceWindow() override;

    // The window procedure: 1 for the two device events it hands on, -1 for everything else.
    long windowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

  private:
    struct Link;
    TShellTree& m_tree;
    platform::MountWatcher* m_watcher;
    std::shared_ptr<Link> m_link;
    int m_subscription = 0;
};
