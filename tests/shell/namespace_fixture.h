#pragma once
// The host namespace on temporary drives, with HOME and the XDG configuration pointed at
// folders of the test so that the documents and desktop folders are the test's own.
#include "platform/drive_map.h"
#include "shell/item_data.h"
#include "shell/shell_namespace.h"
#include "shell/strret_text.h"
#include "shell/task_allocator.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace nstest {

using namespace shell;

// An environment variable set for the life of the object, then restored.
class EnvVar {
  public:
    EnvVar(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

inline std::u16string u16(const std::string& text) {
    const QString q = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()),
                          static_cast<std::size_t>(q.size()));
}

class Namespace : public ::testing::Test {
  protected:
    Namespace()
        : m_driveD((drives.addDrive('D'), drives.addDrive('E'), drives.hostRoot('D'))),
          m_home("HOME", m_driveD + "/home"), m_config("XDG_CONFIG_HOME", m_driveD + "/config") {
        drives.makeTree("D:\\", {"home\\", "config\\"});
        ns = hostNamespace();
        std::shared_ptr<Malloc> m;
        ns->GetMalloc(&m);
        alloc = std::dynamic_pointer_cast<TaskAllocator>(m);
        ns->GetDesktopFolder(&desktop);
    }

    // An absolute identifier of a Windows path, or nullptr; the test owns it (freed at end).
    Pidl parse(const std::string& path, HRESULT* result = nullptr) {
        Pidl out = nullptr;
        const HRESULT hr = desktop->ParseDisplayName(0, u16(path).c_str(), nullptr, &out, nullptr);
        if (result)
            *result = hr;
        return keep(out);
    }
    std::shared_ptr<ShellFolder> bind(const std::string& path) {
        std::shared_ptr<ShellFolder> folder;
        Pidl id = parse(path);
        if (id && Failed(desktop->BindToObject(id, &folder)))
            folder.reset();
        return folder;
    }
    // The normal names of a folder's items, in listing order.
    std::vector<std::string> names(ShellFolder& folder, std::uint32_t flags) {
        std::vector<std::string> out;
        std::shared_ptr<EnumIdList> e;
        if (Failed(folder.EnumObjects(0, flags, &e)))
            return {"<failed>"};
        e->Reset();
        Pidl id = nullptr;
        std::uint32_t fetched = 0;
        while (e->Next(1, &id, &fetched) == S_OK) {
            out.push_back(name(folder, id, SHGDN_NORMAL));
            idlFree(*alloc, id);
        }
        return out;
    }
    std::string name(ShellFolder& folder, CPidl id, std::uint32_t flags,
                     std::uint32_t* kind = nullptr) {
        StrRet answer;
        if (Failed(folder.GetDisplayNameOf(id, flags, &answer)))
            return "<failed>";
        if (kind)
            *kind = answer.uType;
        return strRetToText(*alloc, answer, id);
    }
    std::uint32_t attributesOf(ShellFolder& folder, CPidl id,
                               std::uint32_t mask = SFGAO_TREE_QUERY) {
        std::uint32_t bits = mask;
        return Succeeded(folder.GetAttributesOf(1, &id, &bits)) ? bits : 0xDEADu;
    }
    Pidl keep(Pidl id) {
        if (id)
            m_kept.emplace_back(std::make_unique<PidlHolder>(*alloc, id));
        return id;
    }
    // The relative identifier of the last item of an absolute one.
    static CPidl lastItem(CPidl id) { return idlLast(id); }

    testsupport::TempDrives drives;

  private:
    std::string m_driveD;
    EnvVar m_home;
    EnvVar m_config;

  protected:
    std::shared_ptr<ShellNamespace> ns;
    std::shared_ptr<TaskAllocator> alloc;
    std::shared_ptr<ShellFolder> desktop;

  private:
    std::vector<std::unique_ptr<PidlHolder>> m_kept;
};

} // namespace nstest
