#pragma once
#include "fake_namespace.h"
#include "shelltree/shell_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A shell tree over an in-memory namespace with drives C: and E:. Every identifier list the
// tree took must be back with the allocator when the tree is gone.
class ShellTreeTest : public ::testing::Test {
  protected:
    std::shared_ptr<fakeshell::FakeNamespace> ns = std::make_shared<fakeshell::FakeNamespace>();
    std::unique_ptr<TShellTree> tree;

    void SetUp() override;
    void TearDown() override;

    // A tree configured by `configure` before its window is created.
    TShellTree& make(const std::function<void(TShellTree&)>& configure = {});
    // A tree rooted at a folder path.
    TShellTree& rootedAt(const std::string& rootDir,
                         const std::function<void(TShellTree&)>& configure = {});

    // The node at a path of captions below the root ("a/x"); fails the test when missing.
    TShellNode* node(const std::string& captions) const;
    static std::vector<std::string> captions(const TShellNode* parent);
    // An absolute list of the namespace, freed by the fixture.
    shell::CPidl idOf(const std::string& winPath);
    // A list from raw bytes, freed by the fixture.
    shell::CPidl listOf(const std::vector<std::uint8_t>& bytes);

  private:
    std::vector<shell::Pidl> m_lists;
};
