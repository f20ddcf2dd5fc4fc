/*
 * Builds a shell tree over the fake namespace for each test and checks at the end that the
 * allocator got everything back. Tests fill the namespace, call make or rootedAt, then look nodes
 * up by their captions. Lists handed out by idOf and listOf are recorded in m_lists and freed in
 * TearDown, so a test must not free them itself.
 */
#include "shell_tree_fixture.h"

#include "shell/item_id_list.h"

#include <cstring>
#include <sstream>

void ShellTreeTest::SetUp() {
    ns->addDrive('C');
    ns->addDrive('E');
}

void ShellTreeTest::TearDown() {
    // The tree goes first: lists it still owns would otherwise count as live below.
    tree.reset();
    for (shell::Pidl list : m_lists)
        shell::idlFree(ns->malloc(), list);
    EXPECT_EQ(ns->malloc().live(), 0u) << "identifier lists not given back";
    EXPECT_EQ(ns->malloc().badFrees(), 0);
}

TShellTree& ShellTreeTest::make(const std::function<void(TShellTree&)>& configure) {
    tree = std::make_unique<TShellTree>(ns);
    tree->setObjectName("ST1");
    tree->setFolderExistsCheck([this](const std::string& path) { return ns->folderExists(path); });
    if (configure)
        configure(*tree);
    tree->createWindow();
    return *tree;
}

TShellTree& ShellTreeTest::rootedAt(const std::string& rootDir,
                                    const std::function<void(TShellTree&)>& configure) {
    // The caller's settings run after the root is set, so they can still override it.
    return make([&](TShellTree& t) {
        t.setRootUsePIDL(false);
        t.setRootDir(rootDir);
        if (configure)
            configure(t);
    });
}

TShellNode* ShellTreeTest::node(const std::string& path) const {
    TShellNode* current = tree->rootNode();
    std::stringstream parts(path);
    std::string part;
    // An empty path reads no part and gives the root. For "c/z" the second round searches the
    // children of c; a missing caption leaves null, which ends the walk.
    while (current && std::getline(parts, part, '/')) {
        TShellNode* next = nullptr;
        for (int i = 0; i < current->childCount() && !next; ++i)
            if (current->childNode(i)->caption().toStdString() == part)
                next = current->childNode(i);
        current = next;
    }
    EXPECT_NE(current, nullptr) << "no node " << path;
    return current;
}

std::vector<std::string> ShellTreeTest::captions(const TShellNode* parent) {
    std::vector<std::string> names;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        names.push_back(parent->childNode(i)->caption().toStdString());
    return names;
}

shell::CPidl ShellTreeTest::idOf(const std::string& winPath) {
    m_lists.push_back(ns->absoluteId(winPath));
    return m_lists.back();
}

shell::CPidl ShellTreeTest::listOf(const std::vector<std::uint8_t>& bytes) {
    auto* list = static_cast<shell::Pidl>(ns->malloc().Alloc(bytes.size()));
    std::memcpy(list, bytes.data(), bytes.size());
    m_lists.push_back(list);
    return list;
}
