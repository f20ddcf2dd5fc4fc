// Times the shell tree offscreen on this host's namespace: the first expansion of a folder of
// N subfolders and a refresh of it with nothing changed, against the limit of one bare
// listing of the same folder filling a plain QTreeWidget. Warm cache, medians. Timed once with
// the folder monitors off (the tree's own work) and once with them on (each childless
// subfolder then gets a monitor thread; shelltree_monitor_bench looks at that cost).
// usage: shelltree_bench [--repeat N] [--work DIR] [--monitors off|on|both] [--sizes N,N,...]
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "shell/shell_namespace.h"
#include "shelltree/shell_tree.h"

#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The event loop runs once before the clock stops, so layout and painting that the work left
// queued as events count towards its time.
double millisecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    QApplication::processEvents();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its values by copy, so the sort leaves the caller's order alone. Seven values give the one
// at index 3; an even number gives the mean of the two in the middle. The list must not be empty,
// since the index n / 2 - 1 would wrap round.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A folder of `count` subfolders below work, made once and reused while it holds that many.
void makeFolder(const std::filesystem::path& folder, int count) {
    std::filesystem::create_directories(folder);
    int present = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        present += entry.is_directory() ? 1 : 0;
    // Only the number of subfolders is compared, not their names or contents. Any other count, for
    // instance 300 of 1000 after an interrupted run, wipes the folder and builds it afresh.
    if (present == count)
        return;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    char name[16];
    for (int i = 0; i < count; ++i) {
        // Five digits are the least width, so 42 becomes d00042; even a ten-digit number fits the
        // 16 bytes.
        std::snprintf(name, sizeof name, "d%05d", i);
        std::filesystem::create_directory(folder / name);
    }
}

// One listing of the folder into a plain tree widget: the least that showing it costs.
double bareListing(const std::string& winFolder, int expected) {
    QTreeWidget plain;
    plain.setUniformRowHeights(true);
    plain.resize(300, 600);
    plain.show();
    QApplication::processEvents();
    // The tree widget owns this item, and the item owns the children added later, so all of them
    // go when the widget leaves scope. It is made before the clock starts and is not part of the
    // figure.
    auto* top = new QTreeWidgetItem(&plain, QStringList{QStringLiteral("folder")});
    int found = 0;
    const double ms = millisecondsOf([&] {
        // Rows are gathered first and handed over in one call, so the widget handles one insertion
        // instead of one for each folder.
        QList<QTreeWidgetItem*> items;
        platform::DirListing listing(winFolder);
        platform::DirEntry entry;
        while (listing.next(entry)) {
            if (!entry.isDirectory || entry.name == "." || entry.name == "..")
                continue;
            items.append(new QTreeWidgetItem(QStringList{QString::fromLocal8Bit(entry.name)}));
        }
        found = static_cast<int>(items.size());
        top->addChildren(items);
        top->setExpanded(true);
    });
    // A wrong count is only reported on stderr; the time is still returned and enters the median.
    if (found != expected)
        std::fprintf(stderr, "bare listing found %d of %d folders\n", found, expected);
    return ms;
}

// Milliseconds for one tree; both stay 0 when the folder's node is not found.
struct TreeTimes {
    double expand = 0;
    double refresh = 0;
};

// Builds a new tree for each call, so the expansion timed is always that tree's first. Creating,
// showing and drawing the collapsed tree happen before the clock starts.
TreeTimes treeRun(const std::shared_ptr<shell::ShellNamespace>& ns, const std::string& winFolder,
                  int expected, bool monitors) {
    TShellTree tree(ns);
    tree.setUpdAutoThread(monitors);
    tree.setRootUsePIDL(false);
    tree.setRootDir("W:\\");
    tree.resize(300, 600);
    tree.show();
    QApplication::processEvents();
    TShellNode* folder = nullptr;
    // The root can list folders of other sizes too, since they share one work folder, so the node
    // is picked by its full path and not by position.
    for (int i = 0; tree.rootNode() && i < tree.rootNode()->childCount(); ++i) {
        TShellNode* child = tree.rootNode()->childNode(i);
        if (tree.pathOf(child->Info.AbsoluteID) == winFolder)
            folder = child;
    }
    TreeTimes times;
    if (!folder) {
        std::fprintf(stderr, "no node for %s\n", winFolder.c_str());
        return times;
    }
    times.expand = millisecondsOf([&] { folder->setExpanded(true); });
    // Must follow the expansion: the refresh is timed on a node whose children are already listed,
    // with nothing on disk changed in between.
    times.refresh = millisecondsOf([&] { tree.RefreshNode(folder, false); });
    if (folder->childCount() != expected)
        std::fprintf(stderr, "tree shows %d of %d folders\n", folder->childCount(), expected);
    return times;
}

constexpr const char* Usage =
    "usage: shelltree_bench [--repeat N] [--work DIR] [--monitors off|on|both] "
    "[--sizes N,N,...]\n";

} // namespace

int main(int argc, char** argv) {
    int repeat = 7;
    std::vector<bool> modes = {false, true};
    std::vector<int> sizes = {1000, 5000, 10000};
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path work = std::filesystem::path(tmp ? tmp : "/tmp") / "vek-shelltree-bench";
    // Options are read in pairs of name and value. Help is tested first because it stands alone
    // and would otherwise be turned away for having no value.
    for (int i = 1; i < argc; i += 2) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "shelltree_bench: %s wants a value\n%s", argv[i], Usage);
            return 2;
        }
        // Text that is no number reads as 0 and is raised to 1, so the medians below have at least
        // one value.
        if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--work") == 0)
            work = argv[i + 1];
        else if (std::strcmp(argv[i], "--monitors") == 0)
            modes = std::strcmp(argv[i + 1], "on") == 0    ? std::vector<bool>{true}
                    : std::strcmp(argv[i + 1], "off") == 0 ? std::vector<bool>{false}
                                                           : modes;
        else if (std::strcmp(argv[i], "--sizes") == 0) {
            sizes.clear();
            // Reads numbers up to the first thing that is not one: "1000,x,5000" keeps just 1000.
            // Zero and negative sizes are dropped.
            for (const char* at = argv[i + 1]; *at;) {
                char* end = nullptr;
                const long size = std::strtol(at, &end, 10);
                if (end == at)
                    break;
                if (size > 0)
                    sizes.push_back(static_cast<int>(size));
                at = *end == ',' ? end + 1 : end;
            }
            // With nothing usable given the defaults return, because the growth line needs a first
            // and a last size.
            if (sizes.empty())
                sizes = {1000, 5000, 10000};
        } else {
            std::fprintf(stderr, "shelltree_bench: unknown option %s\n%s", argv[i], Usage);
            return 2;
        }
    }
    // Overwrites a platform already set in the environment, and has to come before QApplication,
    // which reads it when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    for (int size : sizes)
        makeFolder(work / ("n" + std::to_string(size)), size);

    platform::DriveMap map;
    map.map('C', "/");
    // W: stands for the work folder, so the folder n1000 in it is reached as W:\n1000. A relative
    // --work is made absolute first.
    map.map('W', std::filesystem::absolute(work).string());
    platform::installDriveMap(map);
    const std::shared_ptr<shell::ShellNamespace> ns = shell::hostNamespace();

    for (const bool monitors : modes) {
        std::printf("shell tree, offscreen, warm cache, monitors %s, median of %d runs (ms)\n",
                    monitors ? "on" : "off", repeat);
        std::printf("%8s %10s %10s %7s %10s %7s\n", "folders", "limit", "expand", "x", "refresh",
                    "x");
        std::vector<TreeTimes> medians;
        for (int size : sizes) {
            const std::string winFolder = "W:\\n" + std::to_string(size);
            // The results of this listing and of the tree run after it are thrown away.
            bareListing(winFolder, size); // warm the cache
            treeRun(ns, winFolder, size, monitors);
            std::vector<double> limits, expands, refreshes;
            // Listing and tree take turns within each round, so a slow change in the machine's
            // load falls on both sides of the ratio.
            for (int run = 0; run < repeat; ++run) {
                limits.push_back(bareListing(winFolder, size));
                const TreeTimes times = treeRun(ns, winFolder, size, monitors);
                expands.push_back(times.expand);
                refreshes.push_back(times.refresh);
            }
            const double limit = median(limits);
            const TreeTimes m{median(expands), median(refreshes)};
            medians.push_back(m);
            // Each x column is the time divided by the bare listing's: 12 ms against a limit of 8
            // ms prints 1.50.
            std::printf("%8d %10.1f %10.1f %7.2f %10.1f %7.2f\n", size, limit, m.expand,
                        m.expand / limit, m.refresh, m.refresh / limit);
        }
        // Compares the first and last sizes in the order given, without sorting. From 1000 to
        // 10000 folders, x10.0 means the time grew in step with the count.
        std::printf("growth from %d to %d folders: expand x%.1f, refresh x%.1f\n", sizes.front(),
                    sizes.back(), medians.back().expand / medians.front().expand,
                    medians.back().refresh / medians.front().refresh);
    }
    return 0;
}
