/*
 * Directs FluidSynth's log levels to one handler or to none, once per process. The handler prints
 * only while no QuietFluidErrors object is alive.
 */
#include "audio/fluid_log.h"

#include <fluidsynth.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace zumbrel {

namespace {

// A count rather than a flag, so that nested or overlapping scopes stay quiet until the last one
// ends.
std::atomic<int> quietDepth{0};

void showError(int, const char* message, void*) {
    if (quietDepth.load(std::memory_order_relaxed) == 0) {
        std::fprintf(stderr, "zumbrel: synthesiser: %s\n", message);
    }
}

} // namespace

void installFluidLogging() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        fluid_set_log_function(FLUID_PANIC, showError, nullptr);
        fluid_set_log_function(FLUID_ERR, showError, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

QuietFluidErrors::QuietFluidErrors() {
    quietDepth.fetch_add(1, std::memory_order_relaxed);
}

QuietFluidErrors::~QuietFluidErrors() {
    quietDepth.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace zumbrel
