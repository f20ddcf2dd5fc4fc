#pragma once
// Sentinel files planted around a run, compared before and after: nothing outside the item's
// destination folder changes, no file in a kept destination folder changes, no source changes.
#include "run_test_host.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sched.h>
#include <sys/mount.h>

namespace runtest {

namespace fs = std::filesystem;

inline const std::string Dest = "e:\\VEKcopy_drive_S\\data";

// Every entry below a host folder: folders as "d", links as "l:" + target, files as "f:" + bytes.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshot(const std::string& root) {
    Snapshot out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(root).string();
        if (it->is_symlink()) {
            out[rel] = "l:" + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            out[rel] = "d";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            out[rel] = "f:" + bytes.str();
        }
    }
    return out;
}

inline bool below(const std::string& rel, const std::string& prefix) {
    return rel == prefix || rel.rfind(prefix + "/", 0) == 0;
}

class DataSafety : public RunFixture {
  protected:
    std::string destRel; // the item's destination folder, relative to the drives' base
    std::string logRel;
    Snapshot before;

    void plantSentinels() {
        drives.makeTree("X:\\",
                        {"sentinel\\keep.txt=outside", "sentinel\\deep\\more.txt=outside too"});
        drives.makeTree(
            "E:\\", {"other.txt=next to the mirror", "VEKcopy_drive_T\\else\\x.txt=another item"});
        drives.makeTree("S:\\", {"data\\src.txt=source file", "beside\\b.txt=beside the source"});
        destRel = fs::relative(drives.host(Dest), drives.base()).string();
        logRel = fs::relative(drives.hostRoot('L'), drives.base()).string();
    }

    void takeBefore() { before = snapshot(drives.base()); }

    // Everything on the drives but the log drive (which holds the project and the log).
    Snapshot outsideLog() const {
        Snapshot all = snapshot(drives.base());
        const std::string log = fs::relative(drives.hostRoot('L'), drives.base()).string();
        for (auto it = all.begin(); it != all.end();)
            it = below(it->first, log) ? all.erase(it) : std::next(it);
        return all;
    }

    // What lay outside the destination folder (the log drive aside) is unchanged; every file
    // whose folder is still there is unchanged.
    void expectSafe(const std::vector<std::string>& superfluous = {}) {
        const Snapshot after = snapshot(drives.base());
        auto inSuperfluous = [&](const std::string& rel) {
            for (const auto& s : superfluous)
                if (below(rel, destRel + "/" + s))
                    return true;
            return false;
        };
        // The folders above the destination folder are made when missing.
        auto aboveDestination = [&](const std::string& rel) { return below(destRel, rel); };
        for (const auto& [rel, what] : before) {
            if (below(rel, logRel))
                continue;
            const auto found = after.find(rel);
            if (!below(rel, destRel)) {
                ASSERT_TRUE(found != after.end()) << "gone: " << rel;
                EXPECT_EQ(found->second, what) << "changed: " << rel;
                continue;
            }
            if (what == "d" || inSuperfluous(rel))
                continue;
            const std::string folder = fs::path(rel).parent_path().string();
            const auto parent = after.find(folder);
            if (parent != after.end() && parent->second == "d") {
                ASSERT_TRUE(found != after.end()) << "file gone from a kept folder: " << rel;
                EXPECT_EQ(found->second, what) << "changed: " << rel;
            }
        }
        for (const auto& [rel, what] : after) {
            if (!below(rel, destRel) && !below(rel, logRel) && !aboveDestination(rel)) {
                EXPECT_TRUE(before.count(rel)) << "new outside the destination: " << rel;
            }
            if (below(rel, destRel)) {
                EXPECT_TRUE(what == "d" || before.count(rel))
                    << "new file in the destination: " << rel;
            }
        }
    }
};

// A bind mount in a mount namespace of this test process only; machines that allow none skip
// the tests that need one, saying so.
class BindMount {
  public:
    BindMount(const std::string& from, const std::string& onto) : m_onto(onto) {
        if (unshare(CLONE_NEWNS) != 0)
            return;
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        m_ok = mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount() {
        if (m_ok)
            umount2(m_onto.c_str(), MNT_DETACH);
    }
    [[nodiscard]] bool ok() const { return m_ok; }

  private:
    std::string m_onto;
    bool m_ok = false;
};

} // namespace runtest
