#include "audio/realtime_priority.h"

#include <sched.h>
#include <sys/resource.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace zumbrel {

namespace {

// Low among real-time priorities: above every normal thread, below the sound server's own.
constexpr int renderPriority = 4;

constexpr const char* realtimeKitService = "org.freedesktop.RealtimeKit1";
constexpr const char* realtimeKitPath = "/org/freedesktop/RealtimeKit1";
constexpr const char* realtimeKitInterface = "org.freedesktop.RealtimeKit1";
// Each call on the bus may wait this long: a service that does not answer must not hold the
// sound back for the bus's default of 25 s.
constexpr std::uint64_t busTimeoutMicros = 300'000;
// RealtimeKit lends real-time scheduling only to a process that caps the CPU time a
// real-time thread may take without sleeping; a runaway render thread is then stopped
// instead of freezing the desktop. The render thread sleeps every few milliseconds.
constexpr std::int64_t realtimeCpuCapMicros = 200'000;

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};

struct ErrorFreer {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~ErrorFreer() { sd_bus_error_free(&error); }
};

template <typename Value>
Value busProperty(sd_bus* bus, const char* name, char type, Value fallback) {
    ErrorFreer failure;
    Value value{};
    return sd_bus_get_property_trivial(bus, realtimeKitService, realtimeKitPath,
                                       realtimeKitInterface, name, &failure.error, type,
                                       &value) >= 0
               ? value
               : fallback;
}

bool capRealtimeCpu(std::int64_t serviceMaxMicros) {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) {
        return false;
    }
    auto cap = static_cast<rlim_t>(std::min(realtimeCpuCapMicros, serviceMaxMicros));
    if (limit.rlim_max != RLIM_INFINITY) {
        cap = std::min(cap, limit.rlim_max);
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= cap && limit.rlim_max <= cap) {
        return true;
    }
    limit.rlim_cur = cap;
    limit.rlim_max = cap;
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

bool askRealtimeKit(pid_t thread) {
    sd_bus* opened = nullptr;
    if (sd_bus_open_system(&opened) < 0) {
        return false;
    }
    const std::unique_ptr<sd_bus, BusCloser> bus(opened);
    sd_bus_set_method_call_timeout(bus.get(), busTimeoutMicros);
    const auto maxPriority =
        busProperty<std::int32_t>(bus.get(), "MaxRealtimePriority", 'i', renderPriority);
    const auto maxCpuMicros =
        busProperty<std::int64_t>(bus.get(), "RTTimeUSecMax", 'x', realtimeCpuCapMicros);
    if (maxPriority < 1 || !capRealtimeCpu(maxCpuMicros)) {
        return false;
    }
    ErrorFreer failure;
    return sd_bus_call_method(bus.get(), realtimeKitService, realtimeKitPath, realtimeKitInterface,
                              "MakeThreadRealtime", &failure.error, nullptr, "tu",
                              static_cast<std::uint64_t>(thread),
                              static_cast<std::uint32_t>(std::min(renderPriority, maxPriority))) >=
           0;
}

bool takeFifoScheduling(pid_t thread) {
    sched_param parameters{};
    parameters.sched_priority = renderPriority;
    // Given a thread id, Linux sets that one thread's policy.
    return sched_setscheduler(thread, SCHED_FIFO, &parameters) == 0;
}

} // namespace

RealtimeGrant requestRealtimeScheduling(pid_t thread) {
    if (askRealtimeKit(thread)) {
        return RealtimeGrant::realtimeKit;
    }
    return takeFifoScheduling(thread) ? RealtimeGrant::fifo : RealtimeGrant::none;
}

} // namespace zumbrel
