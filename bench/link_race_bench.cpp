// The link race under stress: for each place, vekrun runs N times (default 1000) while the
// folder there is exchanged with a link to an outside folder in a tight loop. Prints, per place,
// the runs, the exchanges, the exit statuses and the runs after which anything outside the
// destination (or in the source) had changed, which must be 0.
//   link_race_bench [runs]
#include "../tests/run/link_race.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
    int breaches = 0;
    for (const auto place :
         {linkrace::Place::Destination, linkrace::Place::FolderAbove, linkrace::Place::DeepLevel}) {
        char pattern[] = "/tmp/vek_link_race_bench_XXXXXX";
        if (!mkdtemp(pattern))
            return 2;
        linkrace::Figures f;
        {
            linkrace::LinkRace race(pattern, VEKRUN_PATH, place);
            f = race.run(runs);
        }
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
        std::printf("%-12s runs %5d  exchanges %9ld  breaches %d  %.1f s  statuses",
                    linkrace::placeName(place), f.runs, f.swaps, f.breaches, f.seconds);
        for (const auto& [status, count] : f.statuses)
            std::printf(" %d:%d", status, count);
        std::printf("\n");
        if (f.breaches > 0)
            std::printf("  first: %s\n", f.firstBreach.c_str());
        breaches += f.breaches;
    }
    return breaches == 0 ? 0 : 1;
}
