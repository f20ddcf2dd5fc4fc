#include "waiting_threads.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

// The process's private futex hash (Linux 6.16 and later); older kernels answer EINVAL.
constexpr int PrFutexHash = 78;
constexpr unsigned long PrFutexHashSetSlots = 1;
constexpr std::size_t MaxSlots = std::size_t{1} << 17;

} // namespace

void expectWaitingThreads(std::size_t threads) {
    static std::mutex lock;
    static std::size_t slots = 0; // what was asked for last; 0: the kernel's own choice
    const std::size_t wanted =
        std::min(std::bit_ceil(std::max<std::size_t>(threads, 16)), MaxSlots);
    const std::lock_guard<std::mutex> guard(lock);
    if (wanted <= slots)
        return;
    if (::prctl(PrFutexHash, PrFutexHashSetSlots, wanted, 0, 0) == 0)
        slots = wanted;
    else
        slots = MaxSlots; // not to be had here: never ask again
}

void markBackgroundThread() {
    sched_param param{};
    param.sched_priority = 0;
    (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
}

void lowerThreadPriority() {
    // Linux keeps the nice value per thread; the threads made later inherit it.
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        (void)::setpriority(PRIO_PROCESS, self, std::min(now + 10, 19));
}

} // namespace platform
