#pragma once

#include <sys/types.h>

namespace zumbrel {

// How the calling thread came to run with real-time scheduling, if it did.
enum class RealtimeGrant {
    none,        // refused: the thread goes on at normal priority
    realtimeKit, // lent by the desktop's RealtimeKit service
    fifo,        // taken directly (a user with a real-time allowance, or root)
};

// Asks for real-time scheduling of the thread `thread` (a thread id of this process), so that
// a busy desktop does not make the sound run dry: first through the desktop's RealtimeKit
// service on the system bus (the way an ordinary user gets it), else directly as SCHED_FIFO.
// A refusal is normal for an ordinary user without either, and is quiet. Takes at most about a
// second when a bus does not answer, so it is asked from another thread than the one that
// renders.
RealtimeGrant requestRealtimeScheduling(pid_t thread);

} // namespace zumbrel
