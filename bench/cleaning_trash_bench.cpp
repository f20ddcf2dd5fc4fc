// Times a project run's cleaning two ways on a heavy case: COUNT superfluous folders, each with
// 50 folders and 200 small files below it, removed for good (the trash off for the run) and moved
// to the trash of the same volume (the default). The whole run is timed, as vekrun runs it: the
// guard's count before the cleaning (answered Yes), the cleaning, the copy. Prints the median of
// REPEAT runs each way, and what it comes to per superfluous folder.
// usage: cleaning_trash_bench [WORK_FOLDER [COUNT [REPEAT]]]  (WORK_FOLDER: the temporary folder)
#include "platform/dialog_service.h"
#include "platform/drive_map.h"
#include "run/run_engine.h"
#include "run/run_host.h"
#include "run/run_state.h"
#include "stored/project_file.h"
#include "stored/settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every question answered Yes, nothing shown.
class YesDialogs : public platform::DialogService {
  public:
    void message(platform::MsgKind, const std::string&) override {}
    bool askYesNo(platform::MsgKind, const std::string&) override { return true; }
    std::optional<std::string> inputBox(const std::string&, const std::string&,
                                        const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> openFile(const std::string&, const std::string&,
                                        const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

class QuietHost : public run::RunHost {
  public:
    platform::DialogService& dialogs() override { return m_dialogs; }
    void addReportLine(const std::string&) override {}
    void handleWaitingInput() override {}
    bool stopAsked(const std::string&) override { return false; }

  private:
    YesDialogs m_dialogs;
};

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

// One run of the project over a fresh mirror of count superfluous folders (and one kept one);
// answers the milliseconds and whether every folder went.
double timedRun(const fs::path& work, int count, bool trash, bool& allGone) {
    const fs::path mirror = work / "E" / "VEKcopy_drive_S" / "data";
    fs::remove_all(work / "E");
    fs::remove_all(work / "data");
    fs::create_directories(mirror / "kept");
    for (int n = 0; n < count; ++n)
        makeSubtree(mirror / ("old" + std::to_string(n)));
    ::sync();
    QuietHost host;
    run::RunEngine engine(host);
    run::RunOptions options;
    options.volume = run::Volume::Normal;
    options.log = false;
    options.trash = trash;
    engine.setOptions(options);
    runwide = RunWideState{};
    const auto t0 = std::chrono::steady_clock::now();
    const auto outcome = engine.run("L:\\p.vek", {"S:\\data"}, {"e:\\VEKcopy_drive_S\\data"});
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    allGone = outcome == run::RunOutcome::Completed && runwide.foldersremoved == count * 51 &&
              std::distance(fs::directory_iterator(mirror), fs::directory_iterator()) == 1;
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const fs::path work = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) /
                          "vek-cleaning-trash-bench";
    const int count = argc > 2 ? std::atoi(argv[2]) : 200;
    const int repeat = argc > 3 ? std::atoi(argv[3]) : 5;
    fs::remove_all(work);
    for (const char* d : {"S/data/kept", "E", "L"})
        fs::create_directories(work / d);
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1); // the home trash on the same volume
    platform::DriveMap map = platform::drives();
    map.map('S', (work / "S").string());
    map.map('E', (work / "E").string());
    map.map('L', (work / "L").string());
    platform::installDriveMap(map);
    std::ofstream(work / "L" / "p.vek") << stored::ProjectFile::compose("e:", "HD", {"S:\\data"});
    TSettings = stored::Settings{};
    TSettings.alloweddrive = "All";
    TSettings.loglocation = "L:";

    std::printf("%d superfluous folders, each with 50 folders and 200 files of 100 bytes, in %s; "
                "median of %d runs\n",
                count, work.c_str(), repeat);
    int failed = 0;
    double figures[2] = {0, 0};
    for (const bool trash : {false, true}) {
        std::vector<double> times;
        for (int r = 0; r < repeat; ++r) {
            bool allGone = false;
            times.push_back(timedRun(work, count, trash, allGone));
            failed += allGone ? 0 : 1;
        }
        figures[trash ? 1 : 0] = median(times);
        std::printf("%-34s %9.1f ms  %8.3f ms per folder\n",
                    trash ? "moved to the trash (default):" : "removed for good (--no-trash):",
                    median(times), median(times) / count);
    }
    std::printf("the trash takes %.2f of the time the removal takes\n", figures[1] / figures[0]);
    fs::remove_all(work);
    if (failed > 0)
        std::printf("%d runs did not clean every folder\n", failed);
    return failed > 0 ? 1 : 0;
}
