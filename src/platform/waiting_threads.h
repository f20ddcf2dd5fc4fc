#pragma once
#include <cstddef>

// The host's bookkeeping of the threads that wait in this process.
namespace platform {

// Tells the host that about `threads` threads of the process may be waiting at the same time,
// so that waking one of them stays cheap however many wait. (Linux sizes a process's own table
// of waiting threads by its processors, not by its threads: with thousands waiting, each wake
// would search long lists.) Only ever grows; does nothing where the host has no such table.
void expectWaitingThreads(std::size_t threads);

// The calling thread, and the threads it makes from now on, do background work: waking one of
// them does not preempt the thread that was running (the one the user waits on). They get their
// fair share of the processors all the same. (Linux: SCHED_BATCH.)
void markBackgroundThread();

// The calling thread, and the threads it makes from now on, give way to the process's other
// threads whenever both want a processor (Linux: 10 nice steps lower), yet are woken as promptly as
// any thread: for work that a window waits beside and that may wait on the disk for every folder,
// where a background thread would be let run late after every wait.
void lowerThreadPriority();

} // namespace platform
