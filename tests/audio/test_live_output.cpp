// The live output over a sound card of the tests' own (ClockedDriver): which server it plays
// through, what it says, what happens to the messages while nothing can be heard, and how
// quickly it ends.
#include "audio/live_output.h"
#include "music/midi_out.h"
#include "support/clocked_driver.h"
#include "synth_rendering.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

namespace zumbrel {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::ClockedDriver;

constexpr const char* sf3 = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";

template <typename Condition> bool eventually(Condition done, Clock::duration limit = 10s) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

double peakOf(const std::vector<float>& samples) {
    double peak = 0.0;
    for (float sample : samples) {
        peak = std::max(peak, double{std::fabs(sample)});
    }
    return peak;
}

// An output over the given test drivers; `drivers` keeps pointers to steer them.
struct TestOutput {
    explicit TestOutput(std::vector<bool> reachable, LiveOutputOptions options = {}) {
        std::vector<std::unique_ptr<AudioDriver>> owned;
        for (bool each : reachable) {
            auto driver = std::make_unique<ClockedDriver>(each);
            drivers.push_back(driver.get());
            owned.push_back(std::move(driver));
        }
        output = std::make_unique<LiveOutput>(std::move(owned), std::move(options));
    }
    std::vector<ClockedDriver*> drivers;
    std::unique_ptr<LiveOutput> output;
};

LiveOutputOptions smallSoundFont() {
    LiveOutputOptions options;
    options.soundFont = testing::testSoundFont;
    return options;
}

TEST(LiveOutput, PlaysThroughTheFirstServerThatAnswersAndKeepsToIt) {
    TestOutput test({false, true}, smallSoundFont());
    ::testing::internal::CaptureStderr();
    test.output->openDefaultOutput();
    ASSERT_TRUE(eventually([&] { return test.output->connected(); }));
    EXPECT_EQ(test.drivers[0]->serves(), 1);
    test.drivers[0]->setReachable(true);
    test.drivers[1]->loseServer();
    ASSERT_TRUE(eventually([&] { return !test.output->connected(); }));
    std::this_thread::sleep_for(300ms);
    test.drivers[1]->setReachable(true);
    ASSERT_TRUE(eventually([&] { return test.output->connected(); }));
    EXPECT_EQ(test.drivers[0]->serves(), 1) << "the server that answered is the one kept";
    EXPECT_GE(test.drivers[1]->serves(), 3);
    test.output.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "the test's server has gone: playing silently until it is back\n");
}

TEST(LiveOutput, SaysOnceThatNoServerAnswersAndPlaysWhenOneComes) {
    LiveOutputOptions options = smallSoundFont();
    options.noServerLine = "nobody there";
    TestOutput test({false}, options);
    ::testing::internal::CaptureStderr();
    test.output->openDefaultOutput();
    ASSERT_TRUE(eventually([&] { return test.drivers[0]->serves() >= 3; }));
    EXPECT_FALSE(test.output->connected());
    test.drivers[0]->setReachable(true);
    ASSERT_TRUE(eventually([&] { return test.output->connected(); }, 3s));
    ASSERT_TRUE(eventually([&] { return test.output->soundReady(); }));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "nobody there\n");
}

// While the server is away, notes are dropped as they fall due; when it is back, nothing of
// them plays at once, and what is sent then sounds.
TEST(LiveOutput, DropsTheNotesOfAnAbsentServerAndPlaysNoBurstWhenItReturns) {
    TestOutput test({true}, smallSoundFont());
    LiveOutput& output = *test.output;
    ClockedDriver& driver = *test.drivers[0];
    MidiOut midiOut(output);
    ::testing::internal::CaptureStderr();
    midiOut.openMidiOut();
    ASSERT_TRUE(eventually([&] { return output.soundReady(); }));

    driver.loseServer();
    ASSERT_TRUE(eventually([&] { return !output.connected(); }));
    for (int i = 0; i < 20; ++i) {
        midiOut.sendNote(60 + i % 12, 1, 100, 0);
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(output.counters().unheardNotes, 20U);

    const std::size_t returned = driver.heardFrames();
    driver.setReachable(true);
    ASSERT_TRUE(eventually([&] { return driver.heardFrames() > returned + 48000 / 2; }));
    EXPECT_LT(peakOf(driver.heard(returned)), testing::silenceFloor);

    const std::size_t played = driver.heardFrames();
    midiOut.sendNote(60, 1, 100, 0);
    ASSERT_TRUE(eventually([&] { return driver.heardFrames() > played + 48000 / 4; }));
    EXPECT_GT(peakOf(driver.heard(played)), testing::audibleFloor);
    test.output.reset();
    ::testing::internal::GetCapturedStderr();
}

// The large SoundFont takes seconds to load: the output runs meanwhile, drops the notes that
// fall due and plays none of them when the load ends.
TEST(LiveOutput, DropsTheNotesDueWhileLoadingAndPlaysNoBurstAfter) {
    LiveOutputOptions options;
    options.soundFont = sf3;
    TestOutput test({true}, options);
    LiveOutput& output = *test.output;
    ClockedDriver& driver = *test.drivers[0];
    MidiOut midiOut(output);
    midiOut.openMidiOut();
    ASSERT_TRUE(eventually([&] { return output.connected(); }));
    // Sent in the first tenth of a second of a load that takes seconds (the SF3's piano is
    // decoded as it loads), so that they all fall due while it loads.
    constexpr int sent = 25;
    for (int i = 0; i < sent; ++i) {
        midiOut.sendNote(48 + i, 1, 100, 0);
        std::this_thread::sleep_for(4ms);
    }
    std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(output.soundReady())
        << "the SoundFont loaded before the notes fell due: nothing to judge";
    ASSERT_TRUE(eventually([&] { return output.soundReady(); }, 30s));
    const std::size_t ready = driver.heardFrames();
    ASSERT_TRUE(eventually([&] { return driver.heardFrames() > ready + 48000 / 2; }));
    EXPECT_LT(peakOf(driver.heard(ready)), testing::silenceFloor);
    // Every note was dropped, none played late when the sound began. (The render thread runs
    // at normal priority while loading, so on a busy machine it may take a note after its
    // time: it is dropped all the same.)
    EXPECT_EQ(output.counters().unheardNotes, static_cast<std::uint64_t>(sent));
}

TEST(LiveOutput, EndsWithinASecondWhileTheSoundFontLoads) {
    LiveOutputOptions options;
    options.soundFont = sf3;
    TestOutput test({true}, options);
    test.output->openDefaultOutput();
    ASSERT_TRUE(eventually([&] { return test.output->connected(); }));
    std::this_thread::sleep_for(200ms);
    ASSERT_FALSE(test.output->loadFinished()) << "the load should still be going on";
    const auto start = Clock::now();
    test.output.reset();
    EXPECT_LT(Clock::now() - start, 1s);
}

TEST(LiveOutput, DrainsAtOnceWhenNothingCanBeHeard) {
    TestOutput test({false}, smallSoundFont());
    ::testing::internal::CaptureStderr();
    MidiOut midiOut(*test.output);
    midiOut.openMidiOut();
    midiOut.silenceAll();
    const auto start = Clock::now();
    test.output->drain();
    EXPECT_LT(Clock::now() - start, 100ms);
    EXPECT_FALSE(test.output->outputLatency().has_value());
    test.output.reset();
    ::testing::internal::GetCapturedStderr();
}

TEST(LiveOutput, ReportsTheLatencyFromDueTimeToTheListener) {
    TestOutput test({true}, smallSoundFont());
    test.output->openDefaultOutput();
    ASSERT_TRUE(eventually([&] { return test.output->outputLatency().has_value(); }));
    // The driver's lead (three periods) and the sender's margin of 4 ms.
    const auto expected = std::chrono::nanoseconds(
        nanosOfFrames(3 * ClockedDriver::periodFrames, ClockedDriver::sampleRate) + 4'000'000);
    EXPECT_EQ(*test.output->outputLatency(), expected);

    // With the synthesiser muted nothing of the toy is heard: what it sends lands on its MIDI
    // port, and a tick to fall on a beat is due by that port's latency instead.
    LiveOutputOptions muted;
    muted.synth = false;
    TestOutput silent({true}, muted);
    silent.output->openDefaultOutput();
    ASSERT_TRUE(eventually([&] { return silent.output->connected(); }));
    EXPECT_FALSE(silent.output->outputLatency().has_value());
}

bool thisMachineGrantsFifo() {
    bool granted = false;
    std::thread([&] {
        sched_param parameters{};
        parameters.sched_priority = 1;
        granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
    }).join();
    return granted;
}

// In a child process: exits 0 once loaded and rendering in real time; the kernel kills it
// should any thread of it run too long under real-time scheduling.
[[noreturn]] void loadUnderACappedRealtimeLimit() {
    // Real-time scheduling is taken directly: no RealtimeKit answers here.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zumbrel-bus", 1);
    const rlimit cap{50'000, 50'000};
    setrlimit(RLIMIT_RTTIME, &cap);
    LiveOutputOptions options;
    options.soundFont = sf3;
    TestOutput test({true}, options);
    test.output->openDefaultOutput();
    const bool loaded = eventually([&] { return test.output->soundReady(); }, 60s);
    std::this_thread::sleep_for(500ms);
    std::exit(loaded && test.output->isRealtime() ? 0 : 3);
}

// Under RealtimeKit a real-time thread may use the CPU for only so long without sleeping, and
// the kernel kills the process at the hard limit. Loading the large SoundFont takes far more
// than that, so it must never happen on a real-time thread.
// A server whose estimate of its cycles has fallen behind them renders each block before the
// time it gives it: the senders are told to come that much earlier, and keep doing so for a
// while after, as the estimate swings while it settles.
TEST(LiveOutput, HoldsHowEarlyTheServerRendersAndLetsItFallOffSlowly) {
    LiveOutputOptions options;
    options.synth = false;
    TestOutput test({true}, options);
    EXPECT_EQ(test.output->renderedAhead(), 0ns);
    test.output->openDefaultOutput();
    ASSERT_TRUE(eventually([&] { return test.output->connected(); }));
    test.drivers[0]->setRenderedEarly(15ms);
    ASSERT_TRUE(eventually([&] { return test.output->renderedAhead() == 15ms; }));
    const std::int64_t before = test.drivers[0]->blocks();
    test.drivers[0]->setRenderedEarly(0ms);
    ASSERT_TRUE(eventually([&] { return test.drivers[0]->blocks() >= before + 40; }));
    const auto ahead = test.output->renderedAhead();
    EXPECT_LT(ahead, 15ms);
    // A millisecond a second at most, counted on the frames rendered, not on the wall clock: a
    // block rendered a moment late must not make the fall look faster than it is. One block more
    // for the one that may be counted only after its render.
    const std::int64_t rendered = test.drivers[0]->blocks() + 1 - before;
    const auto period = std::chrono::nanoseconds(
        nanosOfFrames(ClockedDriver::periodFrames, ClockedDriver::sampleRate));
    EXPECT_GE(ahead, 15ms - rendered * period / 1000);
}

TEST(LiveOutputDeathTest, LoadsUnderACappedRealtimeLimitAndThenRendersInRealTime) {
    ASSERT_TRUE(thisMachineGrantsFifo())
        << "this user gets no real-time scheduling, so the limit never applies: nothing to judge";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loadUnderACappedRealtimeLimit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zumbrel
