// Times the editor's two walking checks, Directory count (countfolders) and Selected size
// (foldersize), over one host folder, with the read-ahead on or off; prints the milliseconds
// each took and what it found.
// usage: vek_checks_bench FOLDER [READ_AHEAD_THREADS]
#include "platform/drive_map.h"
#include "platform/read_ahead.h"
#include "toolkit/myfiletools.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: vek_checks_bench FOLDER [READ_AHEAD_THREADS]\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]).lexically_normal();
    platform::ReadAheadSettings readAhead;
    if (argc == 3)
        readAhead.threads = std::atoi(argv[2]);
    platform::setReadAheadSettings(readAhead);
    platform::DriveMap map = platform::drives();
    map.map('S', folder.parent_path().string());
    platform::installDriveMap(map);
    const std::string item = "S:\\" + folder.filename().string();

    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    const std::int32_t count = toolkit::countfolders(item);
    const auto t1 = Clock::now();
    const std::int64_t size = toolkit::foldersize(item);
    const auto t2 = Clock::now();
    const auto ms = [](auto d) {
        return std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 1000.0;
    };
    std::printf("count %.1f ms (%d folders)  size %.1f ms (%lld bytes)\n", ms(t1 - t0), count,
                ms(t2 - t1), static_cast<long long>(size));
    return 0;
}
