/*
 * Answers shell folder, enumeration and naming calls from a tree of Item objects held in memory,
 * so that shell code can run without a real desktop. FakeNamespace owns the tree, the counters and
 * the failure switches, and hands out FakeFolder objects that look at one Item each. Identifier
 * lists leave through makeList, which takes their memory from the tracking allocator, and come
 * back through walk, which matches their bytes against the tree as it stands at that moment.
 * Folder and enumerator objects hold a plain reference to the namespace, so it has to outlive
 * them.
 */
#include "fake_namespace.h"

#include "shell/context_menu.h"
#include "shell/item_id_list.h"

#include <QColor>
#include <QPixmap>
#include <QString>

#include <cstdlib>
#include <cstring>

using namespace shell;

namespace fakeshell {
namespace {

// Folds ASCII letters only. Other bytes pass through and the length stays the same, which lets
// ParseDisplayName cut an unfolded path by the length of a folded prefix.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// An item starts with its whole size in two bytes, low byte first, counting those two bytes as
// well. A size of 0 marks the end of a list.
std::size_t sizeAt(CPidl item) {
    return static_cast<std::size_t>(item[0] | (item[1] << 8));
}

// The 4 bytes around a name are the size, the kind and the closing NUL. Smaller sizes are refused
// first because size - 4 would wrap around. The name is compared with case, so a list made before
// a rename no longer matches its item.
bool sameItem(const Item& item, CPidl bytes) {
    const std::size_t size = sizeAt(bytes);
    if (size < 4 || static_cast<Kind>(bytes[2]) != item.kind)
        return false;
    return item.name.size() == size - 4 && std::memcmp(bytes + 3, item.name.data(), size - 4) == 0;
}

// Empty parts are dropped, so leading, doubled and trailing backslashes make no difference:
// "\a\\b\" gives "a" and "b".
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// Converts to UTF-8. No length is passed, so the text must end in a NUL.
std::string narrow(const char16_t* text) {
    return QString::fromUtf16(text).toStdString();
}

// The copy lives in the given allocator and is not freed here, so it counts as a live block until
// its receiver frees it. The extra unit is for the terminator: "ab" takes 6 bytes.
char16_t* wideCopy(Malloc& malloc, const std::string& text) {
    const std::u16string wide = QString::fromStdString(text).toStdU16String();
    auto* out = static_cast<char16_t*>(malloc.Alloc((wide.size() + 1) * sizeof(char16_t)));
    std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return out;
}

// Walks a selection of items fixed when EnumObjects ran. It keeps plain pointers, so the items
// must stay alive as long as it is read. The identifier bytes are built in Next, so a rename made
// in between shows up in the list.
class FakeEnum : public EnumIdList {
  public:
    FakeEnum(FakeNamespace& ns, std::vector<const Item*> items)
        : m_ns(ns), m_items(std::move(items)) {}
    // Gives up to celt new lists, and S_OK only if all celt could be given. With three items and
    // celt 2, the first call gives 2 and S_OK, the second gives 1 and S_FALSE.
    HRESULT Next(std::uint32_t celt, Pidl* out, std::uint32_t* fetched) override {
        std::uint32_t given = 0;
        while (given < celt && m_next < m_items.size())
            out[given++] = m_ns.makeList({m_items[m_next++]});
        if (fetched)
            *fetched = given;
        return given == celt ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_next = 0;
        return S_OK;
    }

  private:
    FakeNamespace& m_ns;
    std::vector<const Item*> m_items;
    std::size_t m_next = 0;
};

// Shares ownership of its Item, so the Item outlives its removal from the tree while a folder
// object is held. Nothing is cached: every call reads the current children and names.
class FakeFolder : public ShellFolder {
  public:
    FakeFolder(FakeNamespace& ns, std::shared_ptr<Item> self) : m_ns(ns), m_self(std::move(self)) {}

    HRESULT ParseDisplayName(OwnerWindow owner, const char16_t* displayName, std::uint32_t* eaten,
                             Pidl* out, std::uint32_t* attributes) override {
        // Counted before anything can fail, so refused calls show up in the counters too.
        ++m_ns.calls.parses;
        m_ns.calls.owners.push_back(owner);
        std::string path = narrow(displayName);
        const std::string own = m_ns.pathOf(*m_self);
        if (m_self->parent && m_self->kind != Kind::Virtual) {
            // Below a folder: a path through it, or a name relative to it. (My Computer
            // parses drive paths as they are.)
            const std::string prefix = lower(own.ends_with('\\') ? own : own + "\\");
            // Both spellings end up as one absolute path. In "E:\a", the input "E:\A\f.txt" loses
            // its prefix and becomes "f.txt", which is then joined to give "E:\a\f.txt", just as a
            // plain "f.txt" would be.
            if (lower(path).starts_with(prefix))
                path = path.substr(prefix.size());
            path = own + (own.ends_with('\\') ? "" : "\\") + path;
        }
        const std::shared_ptr<Item> item = m_ns.find(path);
        if (!item)
            return HresultFromWin32(2);
        // The result must be relative to this folder, so the folder's own chain is cut off the
        // front. For My Computer and "E:\a" the chain is My Computer, E:, a, and dropping one
        // entry leaves E:, a. This relies on the item lying below this folder.
        std::vector<const Item*> items = m_ns.chain(*item);
        const std::size_t skip = m_ns.chain(*m_self).size();
        items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(skip));
        *out = m_ns.makeList(items);
        // The whole text is reported as consumed, counted in UTF-16 units.
        if (eaten)
            *eaten = static_cast<std::uint32_t>(std::char_traits<char16_t>::length(displayName));
        // On entry this holds the bits the caller asks about; the ones the item lacks are cleared.
        if (attributes)
            *attributes &= m_ns.attributesOf(*item);
        return S_OK;
    }

    HRESULT EnumObjects(OwnerWindow owner, std::uint32_t flags,
                        std::shared_ptr<EnumIdList>* out) override {
        ++m_ns.calls.enumerations;
        m_ns.calls.enumFlags.push_back(flags);
        m_ns.calls.owners.push_back(owner);
        if (m_ns.failEnum.count(m_self->name))
            return E_FAIL;
        std::vector<const Item*> items;
        for (const auto& child : m_self->children) {
            // A leading dot is what hides an item here, the same rule by which attributesOf sets
            // SFGAO_HIDDEN. Bits in the item's extra field do not affect the listing.
            const bool hidden = child->name.starts_with('.');
            if (hidden && !(flags & SHCONTF_INCLUDEHIDDEN))
                continue;
            // Drives and virtual items count as folders, so they are listed under SHCONTF_FOLDERS.
            if (child->isFolder() ? (flags & SHCONTF_FOLDERS) : (flags & SHCONTF_NONFOLDERS))
                items.push_back(child.get());
        }
        *out = std::make_shared<FakeEnum>(m_ns, std::move(items));
        return S_OK;
    }

    // The list may lead down several levels; the last item is the one bound and the one whose name
    // is looked up in failBind. An empty list fails, since walk then returns nothing.
    HRESULT BindToObject(CPidl relative, std::shared_ptr<ShellFolder>* out) override {
        ++m_ns.calls.binds;
        const auto items = walk(*m_self, relative);
        if (items.empty() || !items.back()->isFolder() || m_ns.failBind.count(items.back()->name))
            return E_FAIL;
        *out = std::make_shared<FakeFolder>(m_ns, items.back());
        return S_OK;
    }

    // Compares the lists level by level until a pair differs or a list ends. A list that ends
    // first sorts first, so a folder comes before what lies below it. The low 16 bits of lParam
    // choose the column.
    HRESULT CompareIDs(std::intptr_t lParam, CPidl a, CPidl b) override {
        const int column = static_cast<int>(lParam & 0xFFFF);
        int order = 0;
        while (order == 0) {
            const std::size_t sa = sizeAt(a);
            const std::size_t sb = sizeAt(b);
            if (sa == 0 || sb == 0) {
                order = sa == sb ? 0 : (sa == 0 ? -1 : 1);
                break;
            }
            const bool fileA = static_cast<Kind>(a[2]) == Kind::File;
            const bool fileB = static_cast<Kind>(b[2]) == Kind::File;
            const std::string nameA =
                lower(std::string(reinterpret_cast<const char*>(a) + 3, sa - 4));
            const std::string nameB =
                lower(std::string(reinterpret_cast<const char*>(b) + 3, sb - 4));
            // The size is not part of the identifier bytes, so it is looked up in the tree. An
            // item that is no longer found counts as size 0, and equal sizes fall through to the
            // name comparison.
            if (column == 1 && fileA && fileB) {
                const auto itemA = walk(*m_self, a);
                const auto itemB = walk(*m_self, b);
                const std::uint32_t sizeA = itemA.empty() ? 0 : itemA.front()->size;
                const std::uint32_t sizeB = itemB.empty() ? 0 : itemB.front()->size;
                order = sizeA < sizeB ? -1 : (sizeA > sizeB ? 1 : 0);
            }
            // Folders come before files in column 0 whatever their names. In other columns a
            // folder and a file are ordered by name.
            if (order == 0 && column == 0 && fileA != fileB)
                order = fileA ? 1 : -1;
            if (order == 0)
                order = nameA.compare(nameB) < 0 ? -1 : (nameA == nameB ? 0 : 1);
            a += sa;
            b += sb;
        }
        // The order travels in the low 16 bits of a success code: -1 becomes 0x0000FFFF, not a
        // negative HRESULT. The caller has to read the low word as a signed 16-bit number.
        return static_cast<HRESULT>(static_cast<std::uint16_t>(static_cast<std::int16_t>(order)));
    }

    HRESULT GetAttributesOf(std::uint32_t count, const CPidl* items,
                            std::uint32_t* inOut) override {
        ++m_ns.calls.attributes;
        // Starting from all ones, each item can only clear bits, so what remains is common to the
        // whole selection. With a count of 0 the caller's mask is left as it was, and a failure
        // also returns before the mask is touched.
        std::uint32_t all = 0xFFFFFFFF;
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto found = walk(*m_self, items[i]);
            if (found.empty() || m_ns.failAttributes.count(found.back()->name))
                return E_FAIL;
            all &= m_ns.attributesOf(*found.back());
        }
        *inOut &= all;
        return S_OK;
    }

    HRESULT GetDisplayNameOf(CPidl relative, std::uint32_t flags, StrRet* out) override {
        Item* item = m_self.get();
        std::size_t lastOffset = 0;
        // An empty list asks for the name of this folder itself. It is tested before walk is
        // called, because walk returns an empty vector for a missing item as well.
        if (sizeAt(relative) != 0) {
            const auto found = walk(*m_self, relative);
            if (found.empty())
                return E_INVALIDARG;
            item = found.back().get();
            // Stops on the last item, adding up the sizes of those before it. For items of 6 and 5
            // bytes lastOffset becomes 6.
            for (CPidl p = relative; sizeAt(p + sizeAt(p)) != 0; p += sizeAt(p))
                lastOffset += sizeAt(p);
        }
        // The desktop is the one item without a parent, and pathOf gives it an empty path, so it
        // gets a fixed parsing name.
        if (flags & SHGDN_FORPARSING) {
            out->uType = STRRET_WSTR;
            out->pOleStr = wideCopy(m_ns.malloc(), item->parent ? m_ns.pathOf(*item) : "::Desktop");
            return S_OK;
        }
        switch (item->kind) {
        case Kind::Virtual: {
            const std::string name = item->parent ? item->name : "Desktop";
            out->uType = STRRET_CSTR;
            std::strncpy(out->cStr, name.c_str(), MAX_PATH - 1);
            break;
        }
        case Kind::Drive:
            out->uType = STRRET_WSTR;
            out->pOleStr = wideCopy(m_ns.malloc(), "Disk (" + item->name + ")");
            break;
        case Kind::Folder:
            // The name is not copied: the offset points into the caller's own list, past the 2
            // size bytes and the kind byte of the last item. With lastOffset 6 it is 9. The list
            // must still exist when the name is read.
            out->uType = STRRET_OFFSET;
            out->uOffset = static_cast<std::uint32_t>(lastOffset + 3);
            break;
        case Kind::File:
            out->uType = STRRET_WSTR;
            out->pOleStr = wideCopy(m_ns.malloc(), item->name);
            break;
        }
        return S_OK;
    }

    HRESULT SetNameOf(OwnerWindow owner, CPidl relative, const char16_t* name, std::uint32_t,
                      Pidl* out) override {
        ++m_ns.calls.renames;
        m_ns.calls.owners.push_back(owner);
        if (m_ns.renameResult != S_OK)
            return m_ns.renameResult;
        // Exactly one level is accepted, so a folder renames its direct children and nothing
        // deeper.
        const auto found = walk(*m_self, relative);
        if (found.size() != 1)
            return E_INVALIDARG;
        const std::string newName = narrow(name);
        // The clash test ignores case but skips the item itself, so changing "a" to "A" is
        // allowed. It runs before the name is set, so a refused rename leaves the tree unchanged.
        for (const auto& sibling : m_self->children)
            if (sibling != found.front() && lower(sibling->name) == lower(newName))
                return HresultFromWin32(183);
        found.front()->name = newName;
        // The new name changes the identifier bytes, so the caller's old list stops matching and a
        // new one is handed back.
        if (out)
            *out = m_ns.makeList({found.front().get()});
        return S_OK;
    }

    HRESULT GetContextMenuOf(OwnerWindow owner, std::uint32_t count, const CPidl* items,
                             std::shared_ptr<ContextMenu>* out) override {
        m_ns.calls.owners.push_back(owner);
        std::vector<std::string> paths;
        // An item that is not found still adds an empty path, which keeps the recorded paths in
        // step with the request. They are recorded before the menu is checked, so refused requests
        // are seen too.
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto found = walk(*m_self, items[i]);
            paths.push_back(found.empty() ? std::string() : m_ns.pathOf(*found.back()));
        }
        m_ns.menuRequests.push_back(paths);
        if (!m_ns.contextMenu)
            return E_NOINTERFACE;
        *out = m_ns.contextMenu;
        return S_OK;
    }

  private:
    FakeNamespace& m_ns;
    std::shared_ptr<Item> m_self;
};

} // namespace

// Looks up one level per identifier. A null or empty list gives an empty vector, the same as a
// missing item, so callers that must tell these apart test the list first. Of two siblings with
// identical bytes the first is found.
std::vector<std::shared_ptr<Item>> walk(const Item& folder, CPidl list) {
    std::vector<std::shared_ptr<Item>> items;
    const Item* current = &folder;
    for (CPidl p = list; p && sizeAt(p) != 0; p += sizeAt(p)) {
        std::shared_ptr<Item> next;
        for (const auto& child : current->children)
            if (sameItem(*child, p)) {
                next = child;
                break;
            }
        if (!next)
            return {};
        items.push_back(next);
        current = next.get();
    }
    return items;
}

// A folder "docs" takes 2 + 1 + 4 + 1 = 8 bytes: 8, 0, 'f', the four letters and a NUL. The size
// has to fit in 16 bits, so a name can have at most 65531 bytes.
std::vector<std::uint8_t> itemBytes(const Item& item) {
    const std::size_t size = 2 + 1 + item.name.size() + 1;
    std::vector<std::uint8_t> bytes(size);
    bytes[0] = static_cast<std::uint8_t>(size & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(size >> 8);
    bytes[2] = static_cast<std::uint8_t>(item.kind);
    std::memcpy(bytes.data() + 3, item.name.data(), item.name.size());
    bytes[size - 1] = 0;
    return bytes;
}

// ---- TrackingMalloc

TrackingMalloc::~TrackingMalloc() {
    // What is left in the map was never freed by its receiver. The blocks are released directly,
    // since Free would erase entries from the map during the loop.
    for (const auto& block : m_blocks)
        std::free(const_cast<void*>(block.first));
}

void* TrackingMalloc::Alloc(std::size_t size) {
    // A request for 0 bytes still takes one byte, so that it gets an address of its own, but it is
    // recorded as size 0.
    void* block = std::malloc(size == 0 ? 1 : size);
    m_blocks[block] = size;
    return block;
}

// A pointer that is not in the map, such as one already freed, is counted and left alone. A double
// free thus becomes a number a test can check instead of damage to the heap.
void TrackingMalloc::Free(void* block) {
    if (!block)
        return;
    const auto found = m_blocks.find(block);
    if (found == m_blocks.end()) {
        ++m_badFrees;
        return;
    }
    m_blocks.erase(found);
    std::free(block);
}

// Gives 0 for an unknown block and for a block of size 0; DidAlloc tells the two apart.
std::size_t TrackingMalloc::GetSize(const void* block) {
    const auto found = m_blocks.find(block);
    return found == m_blocks.end() ? 0 : found->second;
}

int TrackingMalloc::DidAlloc(const void* block) {
    return m_blocks.count(block) ? 1 : 0;
}

// ---- FakeNamespace

FakeNamespace::FakeNamespace()
    : m_malloc(std::make_shared<TrackingMalloc>()), m_root(std::make_shared<Item>()),
      m_computer(std::make_shared<Item>()), m_images(std::make_shared<SystemImageList>()) {
    m_root->kind = Kind::Virtual;
    m_root->name = "Desktop";
    m_computer->kind = Kind::Virtual;
    m_computer->name = "My Computer";
    // The root keeps its null parent. chain, pathOf and remove recognise the desktop by that.
    m_computer->parent = m_root.get();
    m_root->children.push_back(m_computer);
    special[0] = "";
    special[17] = "::My Computer";
    // The order has to agree with GetIconIndex: 0 closed folder, 1 open folder, 2 drive, 3 virtual
    // item, 4 file. QPixmap needs a running QGuiApplication, so one must exist before a namespace
    // is made.
    for (const QColor color : {QColor(Qt::yellow), QColor(Qt::darkYellow), QColor(Qt::gray),
                               QColor(Qt::blue), QColor(Qt::white)}) {
        QPixmap pixmap(16, 16);
        pixmap.fill(color);
        m_images->icons.emplace_back(pixmap);
    }
}

FakeNamespace::~FakeNamespace() = default;

void FakeNamespace::addDrive(char letter) {
    auto drive = std::make_shared<Item>();
    drive->kind = Kind::Drive;
    // The name is stored without a backslash, as "E:"; pathOf appends it.
    drive->name = std::string(1, static_cast<char>(std::toupper(letter))) + ":";
    drive->parent = m_computer.get();
    m_computer->children.push_back(drive);
}

void FakeNamespace::addVirtual(const std::string& name) {
    auto item = std::make_shared<Item>();
    item->kind = Kind::Virtual;
    item->name = name;
    item->parent = m_root.get();
    m_root->children.push_back(item);
}

std::shared_ptr<Item> FakeNamespace::addItem(const std::string& winFolder, Kind kind,
                                             const std::string& name) {
    const std::shared_ptr<Item> folder = find(winFolder);
    if (!folder)
        return nullptr;
    auto item = std::make_shared<Item>();
    item->kind = kind;
    item->name = name;
    // Children are owned by their parent, and the pointer back is a plain one, so the two do not
    // keep each other alive.
    item->parent = folder.get();
    folder->children.push_back(item);
    return item;
}

// Entries are handled in order, so a folder must come before what lies in it. If "a\f.txt" comes
// before "a\", addItem finds no parent and the file is left out without an error.
void FakeNamespace::makeTree(const std::string& winFolder,
                             const std::vector<std::string>& entries) {
    const std::string base = winFolder.ends_with('\\') ? winFolder : winFolder + "\\";
    for (const std::string& entry : entries) {
        const bool folder = entry.ends_with('\\');
        const std::string path = folder ? entry.substr(0, entry.size() - 1) : entry;
        // For "E:\" and the entry "a\b\", path is "a\b", the parent is "E:\a" and the name is "b".
        const std::size_t cut = path.rfind('\\');
        const std::string parent = cut == std::string::npos ? base : base + path.substr(0, cut);
        const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
        // Paths that exist are skipped, so a second call adds just what is new. find ignores case
        // here, so "A" counts as present when "a" is.
        if (!find(base + path))
            addItem(parent, folder ? Kind::Folder : Kind::File, name);
    }
}

// Changes the name directly, without the clash test or renameResult of SetNameOf. Lists made
// earlier stop matching the item.
void FakeNamespace::rename(const std::string& winPath, const std::string& newName) {
    if (const auto item = find(winPath))
        item->name = newName;
}

void FakeNamespace::remove(const std::string& winPath) {
    const auto item = find(winPath);
    if (!item || !item->parent)
        return;
    auto& siblings = item->parent->children;
    // Compares pointers, not names, so a sibling of the same name stays. The loop has to end after
    // erase, which invalidates the iterator.
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (*it == item) {
            siblings.erase(it);
            break;
        }
}

// Names after "::" must match exactly, while drive, folder and file names ignore case. Where
// siblings share a name, the first one is taken.
std::shared_ptr<Item> FakeNamespace::find(const std::string& winPath) const {
    if (winPath.empty())
        return m_root;
    if (winPath.starts_with("::")) {
        for (const auto& child : m_root->children)
            if (child->kind == Kind::Virtual && child->name == winPath.substr(2))
                return child;
        return nullptr;
    }
    if (winPath.size() < 2 || winPath[1] != ':')
        return nullptr;
    std::shared_ptr<Item> current;
    for (const auto& drive : m_computer->children)
        if (lower(drive->name) == lower(winPath.substr(0, 2)))
            current = drive;
    // "E:" and "E:\" both mean the drive, but "E:a" is refused because no current directory is
    // kept.
    if (!current || (winPath.size() > 2 && winPath[2] != '\\'))
        return nullptr;
    for (const std::string& part : splitPath(winPath.substr(2))) {
        std::shared_ptr<Item> next;
        for (const auto& child : current->children)
            if (lower(child->name) == lower(part)) {
                next = child;
                break;
            }
        if (!next)
            return nullptr;
        current = next;
    }
    return current;
}

// Stricter than find: "E:" alone and "::" names are not accepted, even where find resolves them.
bool FakeNamespace::folderExists(const std::string& winPath) const {
    if (winPath.size() < 3 || winPath[1] != ':' || winPath[2] != '\\')
        return false;
    const auto item = find(winPath);
    return item && item->isFolder();
}

// Lists the items from the top down and leaves out the desktop, whose own chain is therefore
// empty.
std::vector<const Item*> FakeNamespace::chain(const Item& item) const {
    std::vector<const Item*> items;
    for (const Item* p = &item; p && p->parent; p = p->parent)
        items.insert(items.begin(), p);
    return items;
}

// A path that is not found gives the bare terminator, the same bytes as the desktop itself.
std::vector<std::uint8_t> FakeNamespace::absoluteBytes(const std::string& winPath) const {
    std::vector<std::uint8_t> bytes;
    if (const auto item = find(winPath))
        for (const Item* part : chain(*item)) {
            const auto one = itemBytes(*part);
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

Pidl FakeNamespace::absoluteId(const std::string& winPath) {
    const auto bytes = absoluteBytes(winPath);
    auto* list = static_cast<Pidl>(m_malloc->Alloc(bytes.size()));
    std::memcpy(list, bytes.data(), bytes.size());
    return list;
}

// The two closing zero bytes read as an item of size 0, which ends the list. No items give a list
// of just these two bytes.
Pidl FakeNamespace::makeList(const std::vector<const Item*>& items) {
    std::vector<std::uint8_t> bytes;
    for (const Item* item : items) {
        const auto one = itemBytes(*item);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    bytes.push_back(0);
    bytes.push_back(0);
    auto* list = static_cast<Pidl>(m_malloc->Alloc(bytes.size()));
    std::memcpy(list, bytes.data(), bytes.size());
    return list;
}

// Works upwards by recursion. A drive's path ends in a backslash and a folder's does not, so one
// is added only where it is lacking: "E:\", then "E:\a", then "E:\a\b".
std::string FakeNamespace::pathOf(const Item& item) const {
    switch (item.kind) {
    case Kind::Virtual:
        return item.parent ? "::" + item.name : "";
    case Kind::Drive:
        return item.name + "\\";
    default: {
        const std::string up = item.parent ? pathOf(*item.parent) : "";
        return up + (up.ends_with('\\') ? "" : "\\") + item.name;
    }
    }
}

std::uint32_t FakeNamespace::attributesOf(const Item& item) const {
    bool subfolders = false;
    // Worked out from the current children each time, so the subfolder bit appears and goes as a
    // test edits the tree. A folder that holds just files does not get it.
    for (const auto& child : item.children)
        subfolders = subfolders || child->isFolder();
    std::uint32_t bits = item.extra;
    switch (item.kind) {
    case Kind::Virtual:
        bits |= SFGAO_FOLDER | (item.name == "My Computer" ? SFGAO_FILESYSANCESTOR : 0);
        break;
    case Kind::Drive:
        bits |= SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;
        break;
    case Kind::Folder:
        bits |= SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_CANRENAME;
        break;
    case Kind::File:
        bits |= SFGAO_FILESYSTEM | SFGAO_CANRENAME;
        break;
    }
    if (item.isFolder() && subfolders)
        bits |= SFGAO_HASSUBFOLDER;
    if (item.name.starts_with('.'))
        bits |= SFGAO_HIDDEN;
    return bits;
}

HRESULT FakeNamespace::GetDesktopFolder(std::shared_ptr<ShellFolder>* out) {
    if (failDesktop)
        return E_FAIL;
    *out = std::make_shared<FakeFolder>(*this, m_root);
    return S_OK;
}

// The switch refuses to hand out the allocator, but the namespace itself goes on allocating from
// it.
HRESULT FakeNamespace::GetMalloc(std::shared_ptr<Malloc>* out) {
    if (failMalloc)
        return E_FAIL;
    *out = m_malloc;
    return S_OK;
}

HRESULT FakeNamespace::GetSpecialFolderLocation(OwnerWindow owner, int csidl, Pidl* out) {
    calls.owners.push_back(owner);
    const auto found = special.find(csidl);
    if (failSpecial.count(csidl) || found == special.end())
        return E_FAIL;
    // The path is resolved at the time of the call, so an entry whose target has been removed or
    // renamed fails as well.
    const auto item = find(found->second);
    if (!item)
        return E_FAIL;
    *out = makeList(chain(*item));
    return S_OK;
}

// The buffer must hold MAX_PATH + 1 characters, as the terminator may be written at index
// MAX_PATH. It is emptied first, so a caller that gets false for a missing or virtual item reads
// an empty string.
bool FakeNamespace::GetPathFromIDList(CPidl absolute, char* path) {
    path[0] = '\0';
    // The desktop's list has to be answered here, because walk would return nothing for it, as for
    // a missing item.
    if (sizeAt(absolute) == 0) {
        std::strncpy(path, desktopPath.c_str(), MAX_PATH);
        return !desktopPath.empty();
    }
    const auto items = walk(*m_root, absolute);
    if (items.empty() || items.back()->kind == Kind::Virtual)
        return false;
    std::strncpy(path, pathOf(*items.back()).c_str(), MAX_PATH);
    path[MAX_PATH] = '\0';
    return true;
}

int FakeNamespace::GetIconIndex(CPidl absolute, bool open) {
    const auto items = walk(*m_root, absolute);
    // Covers the desktop's empty list as well as items not found; both get the icon of virtual
    // items.
    if (items.empty())
        return 3;
    switch (items.back()->kind) {
    case Kind::Virtual:
        return 3;
    case Kind::Drive:
        return 2;
    case Kind::Folder:
        return open ? 1 : 0;
    case Kind::File:
        return 4;
    }
    return -1;
}

std::shared_ptr<const SystemImageList> FakeNamespace::GetSystemImageList(OwnerWindow owner) {
    calls.owners.push_back(owner);
    return m_images;
}

} // namespace fakeshell
