// The request for the render thread's real-time scheduling, against a stand-in RealtimeKit
// service on a private message bus that the test starts: what it asks for, and that a refusal
// or a missing bus leaves it running.
#include "audio/realtime_priority.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace zumbrel {
namespace {

// Answers as RealtimeKit does, on its own connection to the private bus.
class StandInRealtimeKit {
public:
    StandInRealtimeKit(const std::string& address, bool grants, std::int32_t maxPriority)
        : grants_(grants), maxPriority_(maxPriority) {
        sd_bus_new(&bus_);
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        if (sd_bus_start(bus_) < 0 ||
            sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/RealtimeKit1",
                                     "org.freedesktop.RealtimeKit1", table, this) < 0 ||
            sd_bus_request_name(bus_, "org.freedesktop.RealtimeKit1", 0) < 0) {
            return;
        }
        ready_ = true;
        thread_ = std::thread([this] {
            while (!stopping_) {
                if (sd_bus_process(bus_, nullptr) == 0) {
                    sd_bus_wait(bus_, 20'000);
                }
            }
        });
    }
    ~StandInRealtimeKit() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        sd_bus_flush_close_unref(bus_);
    }

    bool ready() const { return ready_; }
    std::uint64_t askedThread() const { return askedThread_; }
    std::uint32_t askedPriority() const { return askedPriority_; }
    static constexpr std::int64_t maxCpuMicros = 150'000;

private:
    static int makeThreadRealtime(sd_bus_message* call, void* self, sd_bus_error* error) {
        auto& service = *static_cast<StandInRealtimeKit*>(self);
        std::uint64_t thread = 0;
        std::uint32_t priority = 0;
        sd_bus_message_read(call, "tu", &thread, &priority);
        service.askedThread_ = thread;
        service.askedPriority_ = priority;
        if (!service.grants_) {
            return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "not allowed");
        }
        return sd_bus_reply_method_return(call, "");
    }
    static int maxPriority(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                           void* self, sd_bus_error*) {
        return sd_bus_message_append(reply, "i",
                                     static_cast<StandInRealtimeKit*>(self)->maxPriority_);
    }
    static int maxCpu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                      sd_bus_error*) {
        return sd_bus_message_append(reply, "x", maxCpuMicros);
    }

    static constexpr sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("MaxRealtimePriority", "i", maxPriority, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("RTTimeUSecMax", "x", maxCpu, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("MakeThreadRealtime", "tu", "", makeThreadRealtime,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};

    sd_bus* bus_ = nullptr;
    bool grants_;
    std::int32_t maxPriority_;
    bool ready_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> askedThread_{0};
    std::atomic<std::uint32_t> askedPriority_{0};
    std::thread thread_;
};

// A private message bus, pointed to as the system bus for the length of a test.
class PrivateBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        FILE* daemon = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 "
                             "--address=unix:tmpdir=/tmp 2>/dev/null",
                             "r");
        char address[512] = {};
        if (daemon == nullptr || std::fgets(address, sizeof address, daemon) == nullptr ||
            std::fscanf(daemon, "%d", &daemonPid_) != 1) {
            if (daemon != nullptr) {
                pclose(daemon);
            }
            FAIL() << "dbus-daemon cannot be started: nothing to judge";
        }
        pclose(daemon);
        address_ = address;
        address_.erase(address_.find_last_not_of("\n") + 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        if (daemonPid_ > 0) {
            kill(daemonPid_, SIGTERM);
        }
    }

    // Asks for a thread of its own, as the live output asks from its loading thread for the
    // render thread; the test's thread keeps its scheduling.
    static RealtimeGrant askForAnotherThread(pid_t* threadId = nullptr) {
        std::promise<pid_t> started;
        std::promise<void> done;
        std::thread worker([&] {
            started.set_value(gettid());
            done.get_future().wait();
        });
        const pid_t thread = started.get_future().get();
        if (threadId != nullptr) {
            *threadId = thread;
        }
        const RealtimeGrant grant = requestRealtimeScheduling(thread);
        done.set_value();
        worker.join();
        return grant;
    }

    std::string address_;
    int daemonPid_ = 0;
};

TEST_F(PrivateBusTest, AsksRealtimeKitForTheRenderThreadWithinItsLimits) {
    StandInRealtimeKit service(address_, true, 3);
    ASSERT_TRUE(service.ready());
    pid_t thread = 0;
    EXPECT_EQ(askForAnotherThread(&thread), RealtimeGrant::realtimeKit);
    EXPECT_EQ(service.askedThread(), static_cast<std::uint64_t>(thread));
    // The service allows at most priority 3: that is what is asked for.
    EXPECT_EQ(service.askedPriority(), 3U);
    // The service lends real-time scheduling only under a cap on real-time CPU time.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &limit), 0);
    EXPECT_LE(limit.rlim_cur, static_cast<rlim_t>(StandInRealtimeKit::maxCpuMicros));
    EXPECT_LE(limit.rlim_max, static_cast<rlim_t>(StandInRealtimeKit::maxCpuMicros));
}

TEST_F(PrivateBusTest, GoesOnWithoutRealtimeKitWhenItRefuses) {
    StandInRealtimeKit service(address_, false, 20);
    ASSERT_TRUE(service.ready());
    const RealtimeGrant grant = askForAnotherThread();
    EXPECT_NE(service.askedThread(), 0U);
    // Whether the direct way then works depends on this user's allowance; either way the
    // refusal is taken quietly.
    EXPECT_NE(grant, RealtimeGrant::realtimeKit);
}

// Waiting out the bus's default timeout here would overrun the test's own time limit.
TEST_F(PrivateBusTest, GoesOnWhenNoServiceOrNoBusAnswers) {
    // A bus without the service, then no bus at all.
    for (const bool withBus : {true, false}) {
        if (!withBus) {
            setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zumbrel-bus", 1);
        }
        EXPECT_NE(askForAnotherThread(), RealtimeGrant::realtimeKit) << "bus: " << withBus;
    }
}

} // namespace
} // namespace zumbrel
