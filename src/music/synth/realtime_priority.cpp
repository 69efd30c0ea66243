#include "realtime_priority.h"

#include <pthread.h>
#include <sched.h>

namespace zumbrel {

namespace {

// Low among real-time priorities: above every normal thread, below the sound server's own.
constexpr int renderPriority = 5;

} // namespace

bool requestRealtimeScheduling() {
    sched_param parameters{};
    parameters.sched_priority = renderPriority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
}

} // namespace zumbrel
