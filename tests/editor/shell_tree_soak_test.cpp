// ST1 with its folder monitors on, while another thread creates, renames and removes folders
// one to three levels below expanded nodes, at full speed and with short pauses. A watchdog
// measures how long the GUI thread stays away and fails the test beyond the limit; at the end
// every expanded node lists exactly the folders on disk. VEKADOR_SOAK_OPS sets the number of
// changes (a longer soak: VEKADOR_SOAK_OPS=50000); VEKADOR_SOAK_LIMIT_MS the limit (on a
// machine of its own: 250). By default the limit only tells a hang from a slow turn, as a
// machine shared by many builds can keep any thread waiting that long; the figures printed
// say how often the GUI thread was away for more than 250 ms.
#include "editor/shell_tree_folder_tree.h"
#include "shelltree/disc_monitor_thread.h"
#include "shelltree/shell_node.h"
#include "shelltree/shell_tree.h"
#include "test_support/temp_drives.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto Responsive = std::chrono::milliseconds(250);

std::chrono::milliseconds watchdogLimit() {
    if (const char* text = std::getenv("VEKADOR_SOAK_LIMIT_MS"))
        return std::chrono::milliseconds(std::max(1, std::atoi(text)));
    return std::chrono::milliseconds(2000);
}

int soakOps() {
    if (const char* text = std::getenv("VEKADOR_SOAK_OPS"))
        return std::max(1, std::atoi(text));
    return 3000;
}

// The disk side: random changes below root, never to root itself.
class DiskChanger {
  public:
    DiskChanger(fs::path root, unsigned seed) : m_root(std::move(root)), m_random(seed) {}

    void change() {
        std::vector<fs::path> folders = foldersBelow(3);
        const int kind = static_cast<int>(m_random() % 3);
        if (kind == 0 || folders.size() < 4) {
            folders.push_back(m_root);
            create(pick(folders));
        } else if (kind == 1) {
            const fs::path from = pick(folders);
            std::error_code error;
            fs::rename(from, from.parent_path() / freshName(), error);
        } else {
            std::error_code error;
            fs::remove_all(pick(folders), error);
        }
    }

  private:
    // Folders down to depth levels below root.
    std::vector<fs::path> foldersBelow(int depth) const {
        std::vector<fs::path> found;
        std::error_code error;
        for (fs::recursive_directory_iterator it(m_root, error), end; !error && it != end;
             it.increment(error)) {
            if (it.depth() >= depth)
                it.disable_recursion_pending();
            if (it->is_directory(error))
                found.push_back(it->path());
        }
        return found;
    }
    fs::path pick(const std::vector<fs::path>& folders) {
        return folders[m_random() % folders.size()];
    }
    std::string freshName() { return "f" + std::to_string(++m_names); }
    // An empty folder, or one holding one to three levels of folders.
    void create(const fs::path& parent) {
        fs::path folder = parent / freshName();
        std::error_code error;
        fs::create_directory(folder, error);
        for (int levels = static_cast<int>(m_random() % 4); levels > 0; --levels) {
            folder /= freshName();
            fs::create_directory(folder, error);
        }
    }

    fs::path m_root;
    std::mt19937 m_random;
    int m_names = 0;
};

std::set<std::string> subfolders(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error))
            names.insert(it->path().filename().string());
    return names;
}

// The first expanded node whose children differ from its folder on disk, as text; empty when
// every expanded node agrees.
std::string firstDifference(TShellNode* node, const fs::path& folder) {
    if (!node->isExpanded())
        return {};
    std::set<std::string> shown;
    for (int i = 0; i < node->childCount(); ++i)
        shown.insert(node->childNode(i)->caption().toStdString());
    if (shown != subfolders(folder)) {
        std::string text = folder.string() + " shows:";
        for (const auto& name : shown)
            text += " " + name;
        return text;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        TShellNode* child = node->childNode(i);
        const std::string difference =
            firstDifference(child, folder / child->caption().toStdString());
        if (!difference.empty())
            return difference;
    }
    return {};
}

// Expands one node below node (down to two levels) that is not expanded yet, at random.
void expandOne(TShellNode* node, std::mt19937& random) {
    std::vector<TShellNode*> closed;
    std::vector<std::pair<TShellNode*, int>> pending{{node, 0}};
    while (!pending.empty()) {
        auto [at, depth] = pending.back();
        pending.pop_back();
        for (int i = 0; i < at->childCount(); ++i) {
            TShellNode* child = at->childNode(i);
            if (!child->isExpanded())
                closed.push_back(child);
            else if (depth < 2)
                pending.push_back({child, depth + 1});
        }
    }
    if (!closed.empty())
        closed[random() % closed.size()]->setExpanded(true);
}

TEST(ShellTreeSoak, TheGuiThreadAlwaysComesBackAndTheTreeEndsAsTheDiskIs) {
    testsupport::TempDrives drives;
    drives.addDrive('D');
    setenv("HOME", (drives.hostRoot('D') + "/home").c_str(), 1);
    drives.makeTree("D:\\", {"home\\", "soak\\a\\", "soak\\a\\b\\", "soak\\a\\b\\c\\", "soak\\d\\",
                             "soak\\d\\e\\", "soak\\g\\"});
    const fs::path root = drives.hostRoot('D') + "/soak";

    QWidget holder;
    holder.resize(400, 2000);
    auto port = editor::shellTreeFolderTree()(&holder);
    TShellTree* tree = dynamic_cast<editor::ShellTreeFolderTree&>(*port).control();
    tree->resize(400, 2000);
    holder.show();
    port->setPath("D:\\soak");
    TShellNode* soak = tree->Selected();
    ASSERT_NE(soak, nullptr);
    soak->setExpanded(true);
    std::mt19937 random(19);
    for (int i = 0; i < 4; ++i)
        expandOne(soak, random);

    // The GUI thread beats every 10 ms; the watchdog thread measures the longest silence.
    std::atomic<long long> lastBeat{Clock::now().time_since_epoch().count()};
    std::atomic<long long> longestSilence{0};
    std::atomic<int> longSilences{0}; // silences beyond 250 ms
    std::atomic<bool> over{false};
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout,
                     [&] { lastBeat = Clock::now().time_since_epoch().count(); });
    beat.start(10);
    std::thread watchdog([&] {
        long long countedBeat = 0;
        while (!over) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const long long lastSeen = lastBeat.load();
            const auto silence = Clock::now().time_since_epoch().count() - lastSeen;
            if (std::chrono::nanoseconds(silence) > Responsive && lastSeen != countedBeat) {
                countedBeat = lastSeen;
                ++longSilences;
            }
            longestSilence = std::max(longestSilence.load(), silence);
            if (silence > std::chrono::nanoseconds(std::chrono::seconds(30)).count()) {
                std::fprintf(stderr, "The GUI thread hangs: the soak ends here.\n");
                std::abort();
            }
        }
    });
    // The tree keeps opening nodes the changes have made.
    QTimer opener;
    QObject::connect(&opener, &QTimer::timeout, [&] {
        soak->setExpanded(true);
        expandOne(soak, random);
    });
    opener.start(30);

    const int ops = soakOps();
    std::atomic<bool> changesDone{false};
    std::thread changer([&] {
        DiskChanger disk(root, 1919);
        std::mt19937 pauses(7);
        for (int i = 0; i < ops; ++i) {
            disk.change();
            // The first half at full speed, the second with short pauses.
            if (i >= ops / 2)
                std::this_thread::sleep_for(std::chrono::microseconds(pauses() % 3000));
        }
        changesDone = true;
    });
    while (!changesDone)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    changer.join();
    opener.stop();

    // The last changes reach the tree.
    std::string difference;
    const auto settle = Clock::now() + std::chrono::seconds(10);
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        difference = firstDifference(soak, root);
    } while (!difference.empty() && Clock::now() < settle);
    over = true;
    watchdog.join();

    const auto silenceMs = longestSilence.load() / 1000000;
    std::printf("%d changes; longest time the GUI thread stayed away: %lld ms; away longer than "
                "250 ms: %d times\n",
                ops, static_cast<long long>(silenceMs), longSilences.load());
    EXPECT_LE(std::chrono::nanoseconds(longestSilence.load()), watchdogLimit());
    EXPECT_EQ(difference, "");
    EXPECT_TRUE(soak->isExpanded());
}

} // namespace
