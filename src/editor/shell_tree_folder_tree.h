#pragma once
#include "folder_tree_port.h"

#include <memory>

class TShellTree;
namespace platform {
class MountWatcher;
}
namespace shell {
class ShellNamespace;
}

namespace editor {

// The editor's ST1: the shell folder tree control on a namespace, set up as the editor uses it
// (the desktop as root, folders only, read-only captions, kept up to date, no popup menu of its
// own). A right-click neither selects a node nor stops at the tree: the click is offered to
// the tree's parents, so the window's popup menu answers it.
class ShellTreeFolderTree : public FolderTreePort {
  public:
    // devices, when given, tells the tree about drives that come and go; it outlives the tree.
    ShellTreeFolderTree(std::shared_ptr<shell::ShellNamespace> ns, QWidget* parent,
                        platform::MountWatcher* devices = nullptr);
    ~ShellTreeFolderTree() override;
    ShellTreeFolderTree(const ShellTreeFolderTree&) = delete;
    ShellTreeFolderTree& operator=(const ShellTreeFolderTree&) = delete;

    [[nodiscard]] std::string Path() const override;
    [[nodiscard]] std::string wholePath() const override;
    void setPath(const std::string& path) override;
    void setUpdAutoThread(bool on) override;
    void setReadOnly(bool readOnly) override;
    void RefreshTree() override;
    void setOnChange(std::function<void()> handler) override;
    [[nodiscard]] QWidget* widget() override;

    // The control itself; it belongs to the window that holds it.
    [[nodiscard]] TShellTree* control() const;

  private:
    class RightButton;
    struct State;
    std::unique_ptr<State> m_state;
};

// ST1 on this host's shell namespace, following the drives that devices reports (none: the
// drives stay as they were when a node was listed).
FolderTreeFactory shellTreeFolderTree(platform::MountWatcher* devices = nullptr);
// ST1 on the namespace given (tests hand in the host namespace on drives of their own).
FolderTreeFactory shellTreeFolderTree(std::shared_ptr<shell::ShellNamespace> ns,
                                      platform::MountWatcher* devices = nullptr);

} // namespace editor
