#pragma once
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace editor {

// What the editor uses of its shell folder tree (ST1): the selected node's file-system path,
// the selection-changed callback, the switches around a folder removal and a full re-listing.
// The window places widget() where the tree belongs.
class FolderTreePort {
  public:
    virtual ~FolderTreePort() = default;

    // The file-system path of the selected node; empty when there is none or it has none, and
    // when it is longer than a Windows path may be.
    [[nodiscard]] virtual std::string Path() const = 0;
    // The file-system path of the selected node however long it is; empty when there is none
    // or it has none.
    [[nodiscard]] virtual std::string wholePath() const = 0;
    // Selects the node of that path.
    virtual void setPath(const std::string& path) = 0;
    virtual void setUpdAutoThread(bool on) = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    // Re-lists the nodes from the root.
    virtual void RefreshTree() = 0;
    // Called whenever the selection changes.
    virtual void setOnChange(std::function<void()> handler) = 0;
    [[nodiscard]] virtual QWidget* widget() = 0;
};

// Makes the tree for a window; the widget is created with parent as its parent.
using FolderTreeFactory = std::function<std::unique_ptr<FolderTreePort>(QWidget* parent)>;

} // namespace editor
