#pragma once
// What one run shows, for tests that run the same case two ways and compare.
#include "data_safety_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace runtest {

// One run's visible result: report lines without their times, boxes, counters, outcome and
// what the drives hold afterwards (the log drive L: left out).
struct Seen {
    std::vector<std::string> lines;
    std::vector<std::string> boxes;
    std::int32_t added = 0;
    std::int32_t removed = 0;
    run::RunOutcome outcome = run::RunOutcome::Completed;
    Snapshot drives;
    bool operator==(const Seen&) const = default;
};

inline Seen seenAfter(const ScriptHost& host, const testsupport::TempDrives& drives,
                      run::RunOutcome outcome) {
    Seen seen;
    seen.outcome = outcome;
    for (const auto& line : host.lines) {
        if (line.rfind("Start time: ", 0) != 0 && line.rfind("End time: ", 0) != 0 &&
            line.rfind("Elapsed time: ", 0) != 0)
            seen.lines.push_back(line);
    }
    seen.boxes = host.boxes.texts();
    seen.added = runwide.foldersadded;
    seen.removed = runwide.foldersremoved;
    const std::string log = fs::relative(drives.hostRoot('L'), drives.base()).string();
    for (auto [rel, what] : snapshot(drives.base())) {
        if (below(rel, log))
            continue;
        // A link's target names the drives' own (temporary) folder.
        if (const auto base = what.find(drives.base()); base != std::string::npos)
            what.replace(base, drives.base().size(), "<drives>");
        seen.drives[rel] = what;
    }
    return seen;
}

inline void expectSameRun(const Seen& a, const Seen& b) {
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.boxes, b.boxes);
    EXPECT_EQ(a.added, b.added);
    EXPECT_EQ(a.removed, b.removed);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.drives, b.drives);
}

// Fresh drives S: (with S:\data holding source), E: (the item's destination holding
// destination), L: (the log) and X: (outside, one file), settings that allow every drive, and
// a clean run-wide state: what one run of a compared pair starts from.
inline void prepareDrives(testsupport::TempDrives& drives, const std::vector<std::string>& source,
                          const std::vector<std::string>& destination) {
    for (char letter : {'S', 'E', 'L', 'X'})
        drives.addDrive(letter);
    TSettings = stored::Settings{};
    TSettings.loglocation = "L:";
    TSettings.alloweddrive = "All";
    runwide = RunWideState{};
    drives.makeTree("S:\\data", source);
    drives.makeTree("X:\\", {"outside\\keep.txt=outside"});
    if (!destination.empty())
        drives.makeTree(Dest, destination);
}

inline void makeFolder(const testsupport::TempDrives& d, const std::string& winPath) {
    fs::create_directories(d.host(winPath));
}
inline void removeAll(const testsupport::TempDrives& d, const std::string& winPath) {
    fs::remove_all(d.host(winPath));
}

} // namespace runtest
