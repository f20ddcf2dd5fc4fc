// Times a cleaning's removal of superfluous folders two ways: emptied and removed for good by
// the recursive removal, and moved whole into the trash of the same volume (one rename each).
// Each of COUNT folders holds 50 folders and 200 small files; prints the milliseconds each way
// took and what it comes to per folder.
// usage: trash_bench [WORK_FOLDER [COUNT]]   (WORK_FOLDER defaults to the temporary folder)
#include "platform/drive_map.h"
#include "platform/folder_handle.h"
#include "platform/trash.h"
#include "toolkit/myfiletools.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// 10 folders of 4 folders each (50 in all), 4 files of 100 bytes in each of them (200).
void makeSubtree(const fs::path& top) {
    const std::string bytes(100, 'x');
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j <= 4; ++j) {
            const fs::path folder =
                j == 0 ? top / ("s" + std::to_string(i))
                       : top / ("s" + std::to_string(i)) / ("t" + std::to_string(j));
            fs::create_directories(folder);
            for (int f = 0; f < 4; ++f)
                std::ofstream(folder / ("f" + std::to_string(f) + ".txt")) << bytes;
        }
    }
}

void makeFolders(const fs::path& parent, int count) {
    for (int n = 0; n < count; ++n)
        makeSubtree(parent / ("d" + std::to_string(n)));
}

double millisSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    const fs::path work =
        fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / "vek-trash-bench";
    const int count = argc > 2 ? std::atoi(argv[2]) : 200;
    fs::remove_all(work);
    fs::create_directories(work / "removed");
    fs::create_directories(work / "trashed");
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1); // the home trash on the same volume
    platform::DriveMap map = platform::drives();
    map.map('S', work.string());
    platform::installDriveMap(map);
    makeFolders(work / "removed", count);
    makeFolders(work / "trashed", count);
    std::printf("%d folders, each of 50 folders and 200 files of 100 bytes, in %s\n", count,
                work.c_str());

    platform::FolderHandle removed;
    platform::FolderHandle trashed;
    if (platform::FolderHandle::open("S:\\removed", removed) != platform::WinError::Success ||
        platform::FolderHandle::open("S:\\trashed", trashed) != platform::WinError::Success)
        return 1;
    int failed = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int n = 0; n < count; ++n)
        failed += toolkit::removetreeIn(removed, "d" + std::to_string(n)) ? 0 : 1;
    const double removeMs = millisSince(t0);
    t0 = std::chrono::steady_clock::now();
    for (int n = 0; n < count; ++n)
        failed += platform::moveChildToTrash(trashed, "d" + std::to_string(n)) ==
                          platform::WinError::Success
                      ? 0
                      : 1;
    const double trashMs = millisSince(t0);

    std::printf("removed for good:   %9.1f ms  (%.3f ms a folder)\n", removeMs, removeMs / count);
    std::printf("moved to the trash: %9.1f ms  (%.3f ms a folder)\n", trashMs, trashMs / count);
    std::printf("the trash is %.0f times as fast; %d failures\n", removeMs / trashMs, failed);
    fs::remove_all(work);
    return failed == 0 ? 0 : 1;
}
