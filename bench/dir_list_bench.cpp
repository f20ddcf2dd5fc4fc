// Times the editor's hidden directory list (TDirectoryListBoxHV) offscreen when it moves to a
// folder of N subfolders, as selecting that folder in the tree does, and its locale-aware,
// case-insensitive sort of the N names alone: once with a compare of two names per step (the
// way the list sorted before) and once with the sort of the list now; and the move back to the
// parent folder, which lets the N entries go. Warm cache, medians.
// usage: dir_list_bench [--repeat N] [--work DIR] [--count N]
#include "platform/drive_map.h"
#include "widgets/directory_list_box.h"
#include "widgets/directory_list_box_hv.h"

#include <QApplication>
#include <QString>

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

// Names as a user's folders have them: mixed case, blanks, digits, a few accents.
std::vector<std::string> folderNames(int count) {
    static const char* const stems[] = {"Photos ", "invoice_", "Projekt ", "backup-",
                                        "Übung ",  "music ",   "Ärzte ",   "Notes"};
    std::vector<std::string> names;
    char number[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(number, sizeof number, "%05d", (i * 7919) % count);
        names.push_back(std::string(stems[i % 8]) + number);
    }
    return names;
}

// The folder with exactly these subfolders, made once and reused.
void makeFolder(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    std::filesystem::create_directories(folder);
    std::size_t present = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        present += entry.is_directory() ? 1 : 0;
    if (present == names.size())
        return;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& name : names)
        std::filesystem::create_directory(folder / name);
}

// The sort as it was: two names lower-cased and compared by the locale at every step.
void sortByPairs(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const QString x = QString::fromUtf8(a), y = QString::fromUtf8(b);
        const int c = QString::localeAwareCompare(x.toLower(), y.toLower());
        return c != 0 ? c < 0 : x < y;
    });
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int repeat = 5;
    int count = 10000;
    std::filesystem::path work = std::filesystem::temp_directory_path() / "vek_dir_list_bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--repeat"))
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--work"))
            work = argv[i + 1];
        else if (!std::strcmp(argv[i], "--count"))
            count = std::max(1, std::atoi(argv[i + 1]));
    }
    QApplication application(argc, argv);
    const std::vector<std::string> names = folderNames(count);
    makeFolder(work / "many", names);
    platform::DriveMap map;
    map.map('W', std::filesystem::absolute(work).string());
    platform::installDriveMap(map);

    std::vector<double> pairs, keys, moves, leaves;
    std::vector<std::string> byPairs, byKeys;
    for (int i = 0; i < repeat; ++i) {
        byPairs = names;
        pairs.push_back(millisecondsOf([&] { sortByPairs(byPairs); }));
        byKeys = names;
        keys.push_back(millisecondsOf([&] { widgets::sortFolderNames(byKeys); }));
    }
    TDirectoryListBoxHV list;
    list.resize(300, 400);
    list.show();
    for (int i = 0; i < repeat; ++i) {
        leaves.push_back(millisecondsOf([&] {
            (void)list.setDirectory("W:\\");
            QApplication::processEvents();
        }));
        moves.push_back(millisecondsOf([&] {
            (void)list.setDirectory("W:\\many");
            QApplication::processEvents();
        }));
    }
    std::printf("%d subfolders, median of %d\n", count, repeat);
    std::printf("  sort, a locale compare per pair (before): %8.1f ms\n", median(pairs));
    std::printf("  sort of the list now:                     %8.1f ms%s\n", median(keys),
                byKeys == byPairs ? "" : "  (ORDER DIFFERS)");
    std::printf("  list moved to the folder (whole):         %8.1f ms, %zu entries\n",
                median(moves), list.entries().size());
    std::printf("  list moved from it to its parent:         %8.1f ms\n", median(leaves));
    return byKeys == byPairs ? 0 : 1;
}
