#pragma once
#include <cstdint>

// The run-wide state: plain process-wide flags and counters, shared by the run, the command-line
// dispatch and the editor. One place, one instance.
struct RunWideState {
    bool pastemode = false;     // the program serves a paste; the run window's run is a paste run
    bool stoprequested = false; // the current run must end at its next check
    bool running = false;       // a run is in progress; Escape asks for an emergency stop
    std::int32_t foldersremoved = 0;
    std::int32_t foldersadded = 0;
    bool editoropen = false; // the project editor exists; the run report writes nothing
};

extern RunWideState runwide;
