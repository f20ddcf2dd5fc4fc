// The cost of the shell tree's folder monitors: expanding a folder of N childless subfolders
// with monitoring on and off, deleting that tree, and the peak memory of the process. A
// childless node's monitor starts when its expand button is worked out (its row drawn, the
// node expanded or its button read): the expansion starts those of the rows in view; a third
// run reads every node's button, so that every subfolder has its monitor, and shows that cost,
// the deletion of all those monitors and the memory they take. The tree runs offscreen over the
// tests' in-memory namespace, whose items name real folders of a temporary drive, so that each
// monitor watches a real folder. usage: shelltree_monitor_bench [--folders N] [--repeat R]
#include "fake_namespace.h"
#include "platform/change_notification.h"
#include "platform/drive_map.h"
#include "shelltree/disc_monitor_thread.h"
#include "shelltree/shell_tree.h"

#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// VmRSS or VmHWM of this process, in MiB.
double statusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
    return 0;
}

struct Figures {
    double expand = 0;
    double readAll = 0; // reading every child's button after the expansion
    double destroy = 0;
    double rss = 0;
    double rssBefore = 0;
    int monitors = 0;
    int failed = 0;
    double watchesGone = 0;
    std::size_t watchesLeft = 0;
};

// One tree rooted at B:\ with "big" collapsed; big expanded, then the tree deleted.
Figures runOnce(const std::shared_ptr<fakeshell::FakeNamespace>& ns, bool monitoring, int count,
                bool readAll = false) {
    Figures f;
    auto tree = std::make_unique<TShellTree>(ns);
    tree->setUpdAutoThread(monitoring);
    tree->setRootUsePIDL(false);
    tree->setRootDir("B:\\");
    tree->setFolderExistsCheck([&](const std::string& p) { return ns->folderExists(p); });
    tree->resize(300, 600);
    tree->show();
    QApplication::processEvents();
    TShellNode* big = tree->rootNode()->childNode(0);
    f.rssBefore = statusMiB("VmRSS:");
    f.expand = millisecondsOf([&] {
        big->setExpanded(true);
        QApplication::processEvents();
    });
    if (big->childCount() != count)
        std::fprintf(stderr, "listed %d of %d folders\n", big->childCount(), count);
    if (readAll)
        f.readAll = millisecondsOf([&] {
            for (int i = 0; i < big->childCount(); ++i)
                (void)big->childNode(i)->hasChildren();
            QApplication::processEvents(); // the monitors started go to the starter
        });
    // Every monitor has opened its watch or failed.
    const auto settle = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        int settled = 0;
        f.monitors = f.failed = 0;
        for (int i = 0; i < big->childCount(); ++i) {
            const TDiscMonitorThread* m = big->childNode(i)->Monitor;
            if (!m)
                continue;
            ++f.monitors;
            f.failed += m->isFailed() ? 1 : 0;
            settled += (m->isFailed() || m->openFilter()) ? 1 : 0;
        }
        if (settled == f.monitors || Clock::now() > settle)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    f.rss = statusMiB("VmRSS:");
    f.destroy = millisecondsOf([&] { tree.reset(); });
    // The reader removes the ended monitors' watches in batches after the deletion.
    f.watchesGone = millisecondsOf([] {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (platform::changeNotificationFigures().kernelWatches > 0 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    f.watchesLeft = platform::changeNotificationFigures().kernelWatches;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    int count = 10000;
    int repeat = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--folders") == 0)
            count = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::atoi(argv[i + 1]);
    }

    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("vek-monitor-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(base / "big");
    auto ns = std::make_shared<fakeshell::FakeNamespace>();
    ns->addDrive('B');
    ns->makeTree("B:\\", {"big\\"});
    char name[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "d%05d", i);
        std::filesystem::create_directory(base / "big" / name);
        ns->addItem("B:\\big", fakeshell::Kind::Folder, name);
    }
    platform::DriveMap map = platform::drives();
    map.map('B', base.string());
    platform::installDriveMap(map);

    std::vector<double> offExpand, onExpand, offDestroy, onDestroy, allExpand, allRead, allDestroy;
    Figures last;
    Figures first;
    Figures all;
    for (int r = 0; r < repeat; ++r) {
        const Figures off = runOnce(ns, false, count);
        const Figures on = runOnce(ns, true, count);
        offExpand.push_back(off.expand);
        offDestroy.push_back(off.destroy);
        onExpand.push_back(on.expand);
        onDestroy.push_back(on.destroy);
        last = on;
        if (r == 0)
            first = on;
    }
    const double peakBeforeAll = statusMiB("VmHWM:");
    for (int r = 0; r < repeat; ++r) {
        all = runOnce(ns, true, count, true);
        allExpand.push_back(all.expand);
        allRead.push_back(all.readAll);
        allDestroy.push_back(all.destroy);
    }
    const double off = median(offExpand);
    const double on = median(onExpand);
    std::printf("folders: %d, repeats: %d (medians)\n", count, repeat);
    std::printf("expand, monitoring off: %8.1f ms\n", off);
    std::printf("expand, monitoring on:  %8.1f ms  (monitors: %d, failed: %d)\n", on, last.monitors,
                last.failed);
    std::printf("monitoring adds:        %8.1f ms = %.2fx the expansion without it\n", on - off,
                off > 0 ? (on - off) / off : 0.0);
    std::printf(
        "per monitor:            %8.1f us (the in-memory namespace's own cost is in both)\n",
        count > 0 ? (on - off) * 1000.0 / count : 0.0);
    std::printf("delete tree, off:       %8.1f ms\n", median(offDestroy));
    std::printf("delete tree, on:        %8.1f ms  (one monitor pause: %u ms)\n", median(onDestroy),
                TDiscMonitorThread::StopPause);
    std::printf("first run (no idle monitor threads yet): expand on %.1f ms, delete %.1f ms\n",
                first.expand, first.destroy);
    std::printf("watches left after the deletion: %zu, %.1f ms after it\n", last.watchesLeft,
                last.watchesGone);
    std::printf("RSS before expanding:   %8.1f MiB\n", last.rssBefore);
    std::printf("RSS with the monitors:  %8.1f MiB\n", last.rss);
    std::printf("peak RSS (VmHWM):       %8.1f MiB\n", peakBeforeAll);
    std::printf("every button read (every childless subfolder watched):\n");
    std::printf("expand, monitoring on:  %8.1f ms, then reading every button %.1f ms  "
                "(monitors: %d, failed: %d)\n",
                median(allExpand), median(allRead), all.monitors, all.failed);
    std::printf("delete tree, on:        %8.1f ms  (one monitor pause: %u ms)\n",
                median(allDestroy), TDiscMonitorThread::StopPause);
    std::printf("watches left after the deletion: %zu, %.1f ms after it\n", all.watchesLeft,
                all.watchesGone);
    std::printf("RSS with the monitors:  %8.1f MiB (before expanding %.1f)\n", all.rss,
                all.rssBefore);
    std::printf("peak RSS (VmHWM):       %8.1f MiB\n", statusMiB("VmHWM:"));
    std::filesystem::remove_all(base);
    return 0;
}
