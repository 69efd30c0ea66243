#pragma once

namespace zumbrel {

// Asks for real-time scheduling of the calling thread, so that a busy desktop does not make
// the sound run dry; true when granted. A refusal is normal for an ordinary user without a
// real-time allowance, and the thread simply goes on at normal priority.
bool requestRealtimeScheduling();

} // namespace zumbrel
