#pragma once
// The folder objects of the host namespace; not for use outside src/shell.
#include "item_data.h"
#include "shell_folder.h"

#include "platform/win_error.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace shell::host {

// Where the host's special folders lie, looked up anew when asked, as the drive map and the
// XDG folders may change while the program runs. Windows paths; empty when there is none.
struct SpecialFolders {
    std::string documents; // the XDG documents folder when it exists, else the home folder
    std::string desktop;   // the XDG desktop folder when it exists
};
SpecialFolders specialFolders();

// The parsing name of My Computer.
inline constexpr const char* MyComputerParsingName = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

HRESULT hresultOf(platform::WinError error);
// "E:\" + "a" gives "E:\a"; "E:\a" + "b" gives "E:\a\b".
std::string joinPath(const std::string& folder, std::string_view name);
// "<label> (E:)", "Local Disk" standing in for a volume without label and for the host root.
std::string driveCaption(char letter);

// STRRET answers; texts are 8-bit (the host's bytes) and become UTF-16 for WSTR.
HRESULT setWStr(Malloc& malloc, StrRet* out, std::string_view text);
// CSTR when the text fits its record, else WSTR.
HRESULT setCStr(Malloc& malloc, StrRet* out, std::string_view text);
void setOffset(StrRet* out, std::uint32_t offset);
// The name every folder gives an item for SHGDN_NORMAL from the item's bytes alone: WSTR for a
// virtual folder, CSTR for a drive, OFFSET for a folder or file.
HRESULT setNormalName(Malloc& malloc, const item::View& v, StrRet* out);

// The attributes of a drive or file-system folder at a Windows path: its lasting bits plus what
// mask asks of the file system now. exists tells whether the item was found.
std::uint32_t folderPathAttributes(const std::string& winPath, std::uint32_t lasting,
                                   std::uint32_t mask, bool& exists);

// The common part of the three folder kinds: relative identifiers of several items are taken
// apart here (bind to all but the last, ask that folder), so each kind answers for its own
// direct items only.
class HostFolder : public ShellFolder, public std::enable_shared_from_this<HostFolder> {
  public:
    explicit HostFolder(std::shared_ptr<Malloc> malloc) : m_malloc(std::move(malloc)) {}

    // Every call answers E_OUTOFMEMORY when the allocator gives out; nothing is thrown.
    HRESULT ParseDisplayName(OwnerWindow owner, const char16_t* displayName, std::uint32_t* eaten,
                             Pidl* out, std::uint32_t* attributes) final;
    HRESULT EnumObjects(OwnerWindow owner, std::uint32_t flags,
                        std::shared_ptr<EnumIdList>* out) final;
    HRESULT BindToObject(CPidl relative, std::shared_ptr<ShellFolder>* out) final;
    HRESULT CompareIDs(std::intptr_t lParam, CPidl a, CPidl b) final;
    HRESULT GetAttributesOf(std::uint32_t count, const CPidl* items, std::uint32_t* inOut) final;
    HRESULT GetDisplayNameOf(CPidl relative, std::uint32_t flags, StrRet* out) final;
    HRESULT SetNameOf(OwnerWindow owner, CPidl relative, const char16_t* name, std::uint32_t flags,
                      Pidl* out) final;
    // The desktop's menu of file-system items (folders, files, drives), named by their Windows
    // paths, with the folder verbs of this user's registry store; E_NOINTERFACE when an item
    // has no Windows path (My Computer).
    HRESULT GetContextMenuOf(OwnerWindow owner, std::uint32_t count, const CPidl* items,
                             std::shared_ptr<ContextMenu>* out) final;

  protected:
    // A display name (the program's 8-bit text) to an identifier relative to this folder.
    virtual HRESULT parseDisplayName(const std::string& displayName, Pidl* out) = 0;
    virtual HRESULT enumObjects(std::uint32_t flags, std::shared_ptr<EnumIdList>* out) = 0;
    // One direct item each; v is valid.
    virtual HRESULT bindItem(const item::View& v, std::shared_ptr<ShellFolder>* out) = 0;
    virtual int compareItems(int column, const item::View& a, const item::View& b);
    // exists: whether the item was found (asked for with SFGAO_VALIDATE).
    virtual std::uint32_t itemAttributes(const item::View& v, std::uint32_t mask, bool& exists) = 0;
    virtual HRESULT itemDisplayName(const item::View& v, std::uint32_t flags, StrRet* out) = 0;
    virtual HRESULT renameItem(const item::View& v, const std::string& newName, Pidl* out) = 0;
    // The folder itself, named by an empty identifier: only the desktop answers for itself.
    virtual HRESULT selfDisplayName(std::uint32_t flags, StrRet* out) {
        (void)flags, (void)out;
        return E_INVALIDARG;
    }
    virtual HRESULT selfAttributes(std::uint32_t mask, std::uint32_t* bits) {
        (void)mask, (void)bits;
        return E_INVALIDARG;
    }

    Malloc& malloc() { return *m_malloc; }
    const std::shared_ptr<Malloc>& mallocPtr() const { return m_malloc; }

  private:
    HRESULT bindToObject(CPidl relative, std::shared_ptr<ShellFolder>* out);
    HRESULT compareIDs(std::intptr_t lParam, CPidl a, CPidl b);
    HRESULT getAttributesOf(std::uint32_t count, const CPidl* items, std::uint32_t* inOut);
    HRESULT getDisplayNameOf(CPidl relative, std::uint32_t flags, StrRet* out);
    HRESULT setNameOf(OwnerWindow owner, CPidl relative, const char16_t* name, std::uint32_t flags,
                      Pidl* out);
    // The folder holding the last item of relative, and that item.
    HRESULT bindParentOfLast(CPidl relative, std::shared_ptr<ShellFolder>* parent, CPidl* last);
    HRESULT getContextMenuOf(std::uint32_t count, const CPidl* items,
                             std::shared_ptr<ContextMenu>* out);

    std::shared_ptr<Malloc> m_malloc;
};

// A folder with a Windows path: a drive's root, the documents folder, the desktop folder, any
// folder below them. Its items are the host's entries (folders and files).
class FileSystemFolder : public HostFolder {
  public:
    FileSystemFolder(std::shared_ptr<Malloc> malloc, std::string winPath)
        : HostFolder(std::move(malloc)), m_path(std::move(winPath)) {}

    [[nodiscard]] const std::string& path() const { return m_path; }
    // Relative "a\b" (already split) to identifiers below this folder, each item checked.
    HRESULT parseParts(const std::vector<std::string>& parts, Pidl* out);
    // For the desktop, whose own entries live in a folder of this kind.
    std::uint32_t entryAttributes(const item::View& v, std::uint32_t mask, bool& exists) {
        return itemAttributes(v, mask, exists);
    }
    HRESULT renameEntry(const item::View& v, const std::string& newName, Pidl* out) {
        return renameItem(v, newName, out);
    }

  protected:
    HRESULT parseDisplayName(const std::string& displayName, Pidl* out) override;
    HRESULT enumObjects(std::uint32_t flags, std::shared_ptr<EnumIdList>* out) override;
    HRESULT bindItem(const item::View& v, std::shared_ptr<ShellFolder>* out) override;
    int compareItems(int column, const item::View& a, const item::View& b) override;
    std::uint32_t itemAttributes(const item::View& v, std::uint32_t mask, bool& exists) override;
    HRESULT itemDisplayName(const item::View& v, std::uint32_t flags, StrRet* out) override;
    HRESULT renameItem(const item::View& v, const std::string& newName, Pidl* out) override;

  private:
    // Whether the layer renames items here (this folder is not read-only): looked at when the
    // folder is listed, when first asked, and after a refused rename; between those the answer
    // of the last look stands (a rename it allowed is still refused by the layer).
    bool renamesHere(bool lookAgain);

    std::string m_path;
    std::atomic<int> m_renames{-1}; // -1 not looked at yet, else 0 or 1
};

// My Computer: one drive per mapped letter.
class DrivesFolder : public HostFolder {
  public:
    using HostFolder::HostFolder;
    // A full Windows path ("E:\a\b", "E:", "e:/a/") to [drive][a][b]; each item checked.
    HRESULT parseFullPath(const std::string& path, Pidl* out);

  protected:
    HRESULT parseDisplayName(const std::string& displayName, Pidl* out) override;
    HRESULT enumObjects(std::uint32_t flags, std::shared_ptr<EnumIdList>* out) override;
    HRESULT bindItem(const item::View& v, std::shared_ptr<ShellFolder>* out) override;
    std::uint32_t itemAttributes(const item::View& v, std::uint32_t mask, bool& exists) override;
    HRESULT itemDisplayName(const item::View& v, std::uint32_t flags, StrRet* out) override;
    HRESULT renameItem(const item::View& v, const std::string& newName, Pidl* out) override;
};

// The desktop: My Computer, My Documents and the entries of the XDG desktop folder.
class DesktopFolder : public HostFolder {
  public:
    using HostFolder::HostFolder;

  protected:
    HRESULT parseDisplayName(const std::string& displayName, Pidl* out) override;
    HRESULT enumObjects(std::uint32_t flags, std::shared_ptr<EnumIdList>* out) override;
    HRESULT bindItem(const item::View& v, std::shared_ptr<ShellFolder>* out) override;
    std::uint32_t itemAttributes(const item::View& v, std::uint32_t mask, bool& exists) override;
    HRESULT itemDisplayName(const item::View& v, std::uint32_t flags, StrRet* out) override;
    HRESULT renameItem(const item::View& v, const std::string& newName, Pidl* out) override;
    HRESULT selfDisplayName(std::uint32_t flags, StrRet* out) override;
    HRESULT selfAttributes(std::uint32_t mask, std::uint32_t* bits) override;

  private:
    // The desktop folder's own entries live in the XDG desktop folder; null when there is none.
    std::shared_ptr<FileSystemFolder> entriesFolder();
};

// An enumerator over fixed items (made when asked for) followed by the streamed entries of a
// folder; Reset starts both again.
class HostEnumerator : public EnumIdList {
  public:
    using Maker = std::function<Pidl(Malloc&)>;
    HostEnumerator(std::shared_ptr<Malloc> malloc, std::vector<Maker> fixed,
                   std::string listedFolder, std::uint32_t flags);
    ~HostEnumerator() override;

    // Opens the listing; the listing's error when the folder cannot be read.
    HRESULT open();
    HRESULT Next(std::uint32_t celt, Pidl* out, std::uint32_t* fetched) override;
    HRESULT Reset() override;

  private:
    HRESULT nextOne(Pidl* out); // S_OK, S_FALSE at the end, or the listing's error

    struct Listing;
    std::shared_ptr<Malloc> m_malloc;
    std::vector<Maker> m_fixed;
    std::size_t m_nextFixed = 0;
    std::string m_folder; // empty: no listing
    std::uint32_t m_flags;
    std::unique_ptr<Listing> m_listing;
};

// Text conversions between the UTF-16 of the shell calls and the program's 8-bit text.
std::string toEightBit(const char16_t* text, bool* lossless = nullptr);

// Splits "a\b/c" into its names; false for an empty name, "." or "..".
bool splitRelative(const std::string& text, std::vector<std::string>& parts);

} // namespace shell::host
