/*
 * Runs vekrun as a child process, again and again, while a thread keeps exchanging one folder of
 * its destination with a link to an outside folder, and counts the runs after which the outside
 * folder or the source differs. The constructor lays out the drives S, E and L, the outside folder
 * x and a spare copy of x, all below one base folder, which is left for the caller to remove. Each
 * round then plants something to remove, races, stops the thread, puts the real folder back and
 * compares with snapshots taken before the first round.
 */
#pragma once
// A folder on the way to (or inside) a destination exchanged with a link to an outside folder,
// in a tight loop, while vekrun runs: the outside folder and the source must never change.
// Used by the short test in the suite and by the stress benchmark in bench/.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace linkrace {

namespace fs = std::filesystem;

// Which folder is exchanged with the link.
enum class Place {
    Destination, // the item's destination folder, VEKcopy_drive_S\data
    FolderAbove, // VEKcopy_drive_S above it
    DeepLevel,   // a level deep in a 60-deep chain, run with a descriptor limit of 64
};

// The names also become parts of gtest test names, so they may hold only letters, digits and
// underscores.
inline const char* placeName(Place p) {
    switch (p) {
    case Place::Destination:
        return "destination";
    case Place::FolderAbove:
        return "folderAbove";
    case Place::DeepLevel:
        return "deepLevel";
    }
    return "?";
}

// Totals over all rounds: the counts in statuses add up to runs. Status 127 stands for a vekrun
// that could not be started, -1 for one that did not exit normally.
struct Figures {
    int runs = 0;
    long swaps = 0;
    std::map<int, int> statuses; // exit status to runs
    int breaches = 0;            // runs after which something outside had changed
    std::string firstBreach;
    double seconds = 0;
};

using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshot(const std::string& root) {
    Snapshot out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(root).string();
        // Asked before is_directory, which follows links: a link to a folder would otherwise be
        // recorded as "d" and a changed target would go unseen.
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

// Gives the first path that is gone or changed, else the first new one, else an empty string for
// equal trees. The prefixes d, f: and l: make a change of type count as changed.
inline std::string firstDifference(const Snapshot& before, const Snapshot& after) {
    for (const auto& [rel, what] : before) {
        const auto found = after.find(rel);
        if (found == after.end())
            return "gone: " + rel;
        if (found->second != what)
            return "changed: " + rel;
    }
    for (const auto& [rel, what] : after)
        if (!before.count(rel))
            return "new: " + rel;
    return {};
}

inline void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

class LinkRace {
  public:
    static constexpr int ChainDepth = 60;
    static constexpr int SwappedLevel = 55; // below the levels a limit of 64 lets a walk hold

    LinkRace(std::string base, std::string vekrun, Place place)
        : m_base(std::move(base)), m_vekrun(std::move(vekrun)), m_place(place) {
        build();
    }

    Figures run(int runs) {
        Figures f;
        const Snapshot outside = snapshot(m_base + "/x");
        const Snapshot source = snapshot(m_base + "/s");
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i) {
            plantSuperfluous();
            std::atomic<bool> stop{false};
            std::atomic<long> swaps{0};
            std::thread swapper([&] {
                // Relaxed order is enough, as the two atomics carry no other data and swaps is
                // read only after the join.
                while (!stop.load(std::memory_order_relaxed))
                    if (exchange())
                        swaps.fetch_add(1, std::memory_order_relaxed);
            });
            const int status = runVekrun();
            stop = true;
            swapper.join();
            // After 7 exchanges the link stands in the folder's place, after 8 the folder does.
            // Left there, the link would lead the next plantSuperfluous into the outside folder
            // and make the test itself cause a breach.
            if (fs::is_symlink(m_swapped))
                (void)exchange(); // the real folder back in its place
            f.swaps += swaps;
            ++f.runs;
            ++f.statuses[status];
            std::string diff = firstDifference(outside, snapshot(m_base + "/x"));
            if (diff.empty())
                diff = firstDifference(source, snapshot(m_base + "/s"));
            if (!diff.empty()) {
                if (f.breaches++ == 0)
                    f.firstBreach = diff;
                // The snapshot is not taken again, so without this one change outside would count
                // as a breach in every later round.
                restoreOutside();
            }
        }
        f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return f;
    }

  private:
    std::string chain(int levels) const {
        std::string p;
        for (int i = 1; i <= levels; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "c%02d", i);
            p += (p.empty() ? "" : "/") + std::string(name);
        }
        return p;
    }

    // The folders below the exchanged one, as the outside folder mirrors them: whatever a run
    // did through the link would change the outside folder.
    void mirrorInto(const fs::path& at) const {
        // Laid out twice, since the link can stand for data or for the folder above it: the same
        // path then goes on with old or with data/old.
        writeFile(at / "keep1/user.txt", "outside user file");
        writeFile(at / "old/o.txt", "outside, superfluous to the source");
        writeFile(at / "data/old/o.txt", "outside, one level down");
        writeFile(at / "data/keep1/user.txt", "outside user file one level down");
        fs::create_directories(at / "data/keep1/k1a");
        if (m_place == Place::DeepLevel) {
            std::string below;
            // The rest of the chain below the exchanged level: with 55 and 60 this gives
            // c56/c57/c58/c59/c60.
            for (int i = SwappedLevel + 1; i <= ChainDepth; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "c%02d", i);
                below += std::string(below.empty() ? "" : "/") + name;
            }
            writeFile(at / below / "old/o.txt", "outside, at the chain's end");
        }
    }

    void build() {
        fs::create_directories(m_base + "/s/data/keep1/k1a");
        fs::create_directories(m_base + "/s/data/keep2");
        fs::create_directories(m_base + "/l");
        const std::string dest = m_base + "/e/VEKcopy_drive_S/data";
        writeFile(dest + "/keep1/user.txt", "the user's");
        writeFile(dest + "/keep1/k1a/user2.txt", "the user's too");
        if (m_place == Place::DeepLevel) {
            fs::create_directories(m_base + "/s/data/" + chain(ChainDepth));
            fs::create_directories(dest + "/" + chain(ChainDepth));
        }
        mirrorInto(m_base + "/x/target");
        switch (m_place) {
        case Place::Destination:
            m_swapped = dest;
            break;
        case Place::FolderAbove:
            m_swapped = m_base + "/e/VEKcopy_drive_S";
            break;
        case Place::DeepLevel:
            m_swapped = dest + "/" + chain(SwappedLevel);
            break;
        }
        // Kept out of x and s, because the real folder lies here after every other exchange and
        // would show up in their snapshots.
        m_link = m_base + "/swap/link";
        fs::create_directories(m_base + "/swap");
        // The base has to be an absolute path: the link moves between two folders, and a relative
        // target would lead elsewhere from each.
        fs::create_directory_symlink(m_base + "/x/target", m_link);
        m_ini = m_base + "/vek.ini";
        std::ofstream(m_ini) << "[Drives]\r\nS=" << m_base << "/s\r\nE=" << m_base
                             << "/e\r\nL=" << m_base << "/l\r\n[Reporting]\r\nLog location=L:\r\n";
        m_project = m_base + "/l/p.vek";
        std::ofstream(m_project)
            << "vekproject=ok\r\ndestdrive=e:\r\ndestkind=HD\r\nitem1=S:\\data\r\n";
        m_outsideCopy = m_base + "/xcopy";
        fs::copy(m_base + "/x", m_outsideCopy, fs::copy_options::recursive);
    }

    // A folder for the run to remove, inside the real destination.
    void plantSuperfluous() const {
        const std::string dest = m_base + "/e/VEKcopy_drive_S/data";
        fs::create_directories(dest + "/old/inner");
        writeFile(dest + "/old/inner/o.txt", "superfluous");
        // Puts a removal at the chain's end, so that the cleaning has work below the exchanged
        // level.
        if (m_place == Place::DeepLevel)
            fs::create_directories(dest + "/" + chain(ChainDepth) + "/old");
    }

    void restoreOutside() const {
        // Removed first, as the copy would leave added files in place and throw on those that
        // exist.
        fs::remove_all(m_base + "/x");
        fs::copy(m_outsideCopy, m_base + "/x", fs::copy_options::recursive);
    }

    // Swaps the two names in one atomic step, so vekrun finds a folder or a link there, never a
    // gap. Both must be on one file system. A failed exchange returns false and is not counted.
    bool exchange() const {
        return renameat2(AT_FDCWD, m_swapped.c_str(), AT_FDCWD, m_link.c_str(), RENAME_EXCHANGE) ==
               0;
    }

    int runVekrun() const {
        const bool limited = m_place == Place::DeepLevel;
        const pid_t pid = fork();
        if (pid == 0) {
            // Set in the child only, so the test keeps its own limit, and inherited through execl.
            // With soft and hard limit at 64, vekrun gets the descriptors 0 to 63.
            if (limited) {
                struct rlimit r {
                    64, 64
                };
                setrlimit(RLIMIT_NOFILE, &r);
            }
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(m_vekrun.c_str(), m_vekrun.c_str(), "--ini", m_ini.c_str(), "--no-log",
                  "--answer", "no", m_project.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and the flushing of
            // buffers copied from the test process.
            _exit(127);
        }
        int raw = 0;
        waitpid(pid, &raw, 0);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    std::string m_base;
    std::string m_vekrun;
    Place m_place;
    std::string m_swapped;
    std::string m_link;
    std::string m_ini;
    std::string m_project;
    std::string m_outsideCopy;
};

} // namespace linkrace
