#pragma once
#include "shell/shell_namespace.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// An in-memory shell namespace for the shell tree's tests: the desktop holds "My Computer"
// (drives below it) and any virtual items a test adds; drives hold folders and files. Item
// data: a kind byte ('v' virtual, 'd' drive, 'f' folder, 'F' file), the name bytes and a NUL,
// so that two items of one kind and name have byte-identical identifiers and a rename changes
// them. Contents may change between listings; failures can be injected and calls are counted.
namespace fakeshell {

// An allocator that knows every block it handed out.
class TrackingMalloc : public shell::Malloc {
  public:
    ~TrackingMalloc() override;
    void* Alloc(std::size_t size) override;
    void Free(void* block) override;
    std::size_t GetSize(const void* block) override;
    int DidAlloc(const void* block) override;

    [[nodiscard]] std::size_t live() const { return m_blocks.size(); }
    [[nodiscard]] int badFrees() const { return m_badFrees; }

  private:
    std::unordered_map<const void*, std::size_t> m_blocks;
    int m_badFrees = 0;
};

enum class Kind : std::uint8_t { Virtual = 'v', Drive = 'd', Folder = 'f', File = 'F' };

struct Item {
    Kind kind = Kind::Folder;
    std::string name;
    std::uint32_t extra = 0; // more SFGAO bits (SFGAO_LINK, SFGAO_SHARE)
    std::uint32_t size = 0;  // the size column of files
    std::vector<std::shared_ptr<Item>> children;
    Item* parent = nullptr;
    [[nodiscard]] bool isFolder() const { return kind != Kind::File; }
};

struct Counters {
    int enumerations = 0;
    int binds = 0;
    int attributes = 0;
    int renames = 0;
    int parses = 0;
    std::vector<std::uint32_t> enumFlags;
    std::vector<shell::OwnerWindow> owners; // of every call that takes one
};

class FakeNamespace : public shell::ShellNamespace {
  public:
    FakeNamespace();
    ~FakeNamespace() override;

    // Contents. Paths are Windows paths ("E:\a\b"); virtual desktop items are "::name".
    void addDrive(char letter);
    // Folders end in "\", the others are files: {"a\", "a\b\", "a\f.txt"}.
    void makeTree(const std::string& winFolder, const std::vector<std::string>& entries);
    // Appends an item to a folder, even one of a name that is there already.
    std::shared_ptr<Item> addItem(const std::string& winFolder, Kind kind, const std::string& name);
    void addVirtual(const std::string& name);
    void rename(const std::string& winPath, const std::string& newName);
    void remove(const std::string& winPath);
    [[nodiscard]] std::shared_ptr<Item> find(const std::string& winPath) const;
    [[nodiscard]] bool folderExists(const std::string& winPath) const;
    // The bytes of an item's absolute identifier list, terminator included.
    [[nodiscard]] std::vector<std::uint8_t> absoluteBytes(const std::string& winPath) const;
    // The same list from the allocator (the caller frees it).
    shell::Pidl absoluteId(const std::string& winPath);

    // Failures: by item name, or for the whole namespace.
    std::set<std::string> failBind, failEnum, failAttributes;
    shell::HRESULT renameResult = shell::S_OK; // anything else refuses every rename
    std::set<int> failSpecial;
    bool failDesktop = false;
    bool failMalloc = false;
    std::map<int, std::string> special; // CSIDL -> path; 0 is the desktop itself
    std::string desktopPath;            // the path of the desktop's own list, if any

    // The item menu GetContextMenuOf hands out (none: E_NOINTERFACE), and the parsing paths of
    // the items each request named.
    std::shared_ptr<shell::ContextMenu> contextMenu;
    std::vector<std::vector<std::string>> menuRequests;

    Counters calls;
    [[nodiscard]] TrackingMalloc& malloc() { return *m_malloc; }

    // ShellNamespace.
    shell::HRESULT GetDesktopFolder(std::shared_ptr<shell::ShellFolder>* out) override;
    shell::HRESULT GetMalloc(std::shared_ptr<shell::Malloc>* out) override;
    shell::HRESULT GetSpecialFolderLocation(shell::OwnerWindow owner, int csidl,
                                            shell::Pidl* out) override;
    bool GetPathFromIDList(shell::CPidl absolute, char* path) override;
    int GetIconIndex(shell::CPidl absolute, bool open) override;
    std::shared_ptr<const shell::SystemImageList>
    GetSystemImageList(shell::OwnerWindow owner) override;

    // Used by the folder objects.
    [[nodiscard]] std::string pathOf(const Item& item) const;
    [[nodiscard]] std::uint32_t attributesOf(const Item& item) const;
    shell::Pidl makeList(const std::vector<const Item*>& items);
    [[nodiscard]] const std::shared_ptr<Item>& root() const { return m_root; }
    [[nodiscard]] std::vector<const Item*> chain(const Item& item) const;

  private:
    std::shared_ptr<TrackingMalloc> m_malloc;
    std::shared_ptr<Item> m_root;
    std::shared_ptr<Item> m_computer;
    std::shared_ptr<shell::SystemImageList> m_images;
};

// The items a list names below folder, first to last; an empty vector when one is missing.
std::vector<std::shared_ptr<Item>> walk(const Item& folder, shell::CPidl list);
std::vector<std::uint8_t> itemBytes(const Item& item);

} // namespace fakeshell
