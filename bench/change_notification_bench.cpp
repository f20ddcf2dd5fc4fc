// Cost of many change notifications: memory, descriptors and time for N folders, each watched
// by its own handle, as a tree with N monitored nodes would. Prints figures; not a test.
//   vek_change_notification_bench [N]
#include "platform/change_notification.h"
#include "platform/drive_map.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Takes the first line that begins with the field name, so the colon belongs in the argument. atol
// skips the blanks after it and stops at the unit: "VmRSS:    5120 kB" gives 5120. Without such a
// line the answer is -1.
long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

// The iteration holds a descriptor of its own on /proc/self/fd, which is counted too. It is there
// in each call, so it cancels out when two counts are subtracted.
long openDescriptors() {
    long n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// What one thread waits on. The thread gets a pointer to its element, so the vector of workers
// must not grow or go away before the joins.
struct Worker {
    platform::Handle stop{};
    platform::Handle watch{};
    pthread_t thread{};
};

void* workerBody(void* arg) {
    auto* w = static_cast<Worker*>(arg);
    const platform::Handle list[] = {w->stop, w->watch};
    // The stop event stands first in the list, so WaitObject0 means stop. With another result the
    // notification is asked for again and the wait resumes.
    while (platform::waitForMultipleObjects(list, platform::Infinite) != platform::WaitObject0)
        (void)platform::findNextChangeNotification(w->watch);
    return nullptr;
}

double msSince(std::chrono::steady_clock::time_point start) {
    // A duration in double converts without a cast and keeps the fraction, so 1500 microseconds
    // give 1.5.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    // mkdtemp overwrites the six X in place, hence a string of its own and data().
    std::string base = (fs::temp_directory_path() / "veknotify-XXXXXX").string();
    if (!mkdtemp(base.data()))
        return 1;
    for (int i = 0; i < count; ++i)
        fs::create_directory(base + "/f" + std::to_string(i));
    platform::DriveMap map;
    map.map('C', "/");
    map.map('B', base);
    platform::installDriveMap(map);

    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Read after the folders are made and the drives mapped, so neither counts as a cost of the
    // handles.
    const long rssBefore = statusKb("VmRSS:");
    const long fdsBefore = openDescriptors();
    auto start = std::chrono::steady_clock::now();
    std::vector<platform::Handle> handles;
    // Reserved so that no regrowth of the vector falls into the timed loop.
    handles.reserve(static_cast<std::size_t>(count));
    int invalid = 0;
    for (int i = 0; i < count; ++i) {
        handles.push_back(
            platform::findFirstChangeNotification("B:\\f" + std::to_string(i), false, 7));
        invalid += handles.back() == platform::InvalidHandleValue;
    }
    // Taken before the /proc readings below, which would otherwise be timed as well.
    const double openMs = msSince(start);
    const long rssAfter = statusKb("VmRSS:");
    const long fdsAfter = openDescriptors();
    const auto figures = platform::changeNotificationFigures();

    // One change in the last folder, seen through its handle among all the others.
    start = std::chrono::steady_clock::now();
    // The clock already runs, so the figure includes making the folder.
    fs::create_directory(base + "/f" + std::to_string(count - 1) + "/new");
    const auto result = platform::waitForSingleObject(handles.back(), 10000);
    const double reportMs = msSince(start);

    // One waiting thread per handle (a small stack, as a monitor needs), each on its own stop
    // event and its notification; then every stop signalled and every thread joined.
    std::vector<Worker> workers(handles.size());
    // Read once the vector of workers exists, so the difference shows what starting the threads
    // adds.
    const long rssNoThreads = statusKb("VmRSS:");
    start = std::chrono::steady_clock::now();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 65536 bytes a thread; 10000 threads reserve about 655 MB of address space, of which only
    // touched pages become resident.
    pthread_attr_setstacksize(&attr, 64 * 1024);
    int started = 0;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        workers[i].stop = platform::createEvent(false, false);
        workers[i].watch = handles[i];
        started += pthread_create(&workers[i].thread, &attr, workerBody, &workers[i]) == 0;
    }
    pthread_attr_destroy(&attr);
    const double startMs = msSince(start);
    const long rssThreads = statusKb("VmRSS:");
    start = std::chrono::steady_clock::now();
    // Every stop is signalled before the first join, so the threads can end side by side. Both
    // figures count from the same start, so the second includes the first.
    for (auto& w : workers)
        (void)platform::setEvent(w.stop);
    const double signalMs = msSince(start);
    for (int i = 0; i < started; ++i)
        pthread_join(workers[static_cast<std::size_t>(i)].thread, nullptr);
    const double stopMs = msSince(start);

    start = std::chrono::steady_clock::now();
    // Closed only after the joins, since the workers wait on these handles. The stop events are
    // closed after the time is taken and stay out of the figure.
    for (const auto h : handles)
        platform::findCloseChangeNotification(h);
    const double closeMs = msSince(start);
    for (auto& w : workers)
        platform::closeHandle(w.stop);

    std::printf("handles opened:           %d (%d invalid)\n", count, invalid);
    std::printf("inotify instances:        %d, watches %zu\n", figures.inotifyInstances,
                figures.watches);
    std::printf("descriptors added:        %ld (soft limit %llu)\n", fdsAfter - fdsBefore,
                static_cast<unsigned long long>(files.rlim_cur));
    // 2000 kB more over 10000 handles is 1024 * 2000 / 10000 = 204.8, printed as 205 bytes a
    // handle.
    std::printf("resident memory added:    %ld kB (%.0f bytes a handle)\n", rssAfter - rssBefore,
                1024.0 * static_cast<double>(rssAfter - rssBefore) / count);
    std::printf("open all:                 %.1f ms\n", openMs);
    std::printf("one change reported in:   %.2f ms (%s)\n", reportMs,
                result == platform::WaitObject0 ? "signalled" : "NOT signalled");
    std::printf("waiting threads started:  %d in %.1f ms, resident memory added %ld kB\n", started,
                startMs, rssThreads - rssNoThreads);
    std::printf("all stops signalled:      %.1f ms; all threads ended and joined: %.1f ms\n",
                signalMs, stopMs);
    std::printf("close all:                %.1f ms\n", closeMs);
    std::error_code ec;
    // With the error code given, a failed removal does not throw, and the result stays 0.
    fs::remove_all(base, ec);
    return 0;
}
