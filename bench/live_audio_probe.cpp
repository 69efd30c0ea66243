// Plays a timed pattern live through one of two outputs while recording the sound server's
// null sink, and prints what reached the sink: onset deviation from the pattern's strict grid,
// latency from the send to the sink, dropouts, counters and CPU time. bench/live_audio.sh runs
// it inside a private sound server.
//
//   live_audio_probe own[:PERIODxCOUNT-MAX]|driver grid SECONDS
//   live_audio_probe own[:PERIODxCOUNT-MAX]|driver replay FILE SECONDS
//   live_audio_probe wakeups SECONDS
//   live_audio_probe listen SECONDS
//   live_audio_probe rhythm SECONDS TICK_MS
//
// "own" is the program's live output (renderer on its own stream, messages due at the tick's
// nominal time); "driver" is the way sound used to be made, as the baseline: FluidSynth's own
// pulseaudio driver at 512-frame periods, every message played into the synthesiser at once
// from the sending thread. "grid" sends a short wood block every 100 ms; "replay" plays the
// "midi T HHHHHHHH" lines that zumbrel-script prints, each at its time.
//
// "listen" and "rhythm" play nothing: they record what another program (the real window)
// plays. "listen" prints when the first sound arrived (on the steady clock) and the dropouts;
// "rhythm" prints how far the onsets lie from a grid of ticks of the given length fitted to
// them, and the steps in that distance (a latency that changed while playing).
#include "audio/live_output.h"
#include "audio/pulse_driver.h"
#include "fitted_line.h"
#include "music/midi_backend.h"
#include "time/tick_schedule.h"

#include <fluidsynth.h>
#include <pthread.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using zumbrel::MidiBackend;

constexpr int rate = 48000;
constexpr int recordChunk = 48; // 1 ms
constexpr auto gridInterval = std::chrono::milliseconds(100);
constexpr std::uint32_t woodBlock = 0x99 | (76 << 8) | (127 << 16);
constexpr std::uint32_t woodBlockOff = 0x89 | (76 << 8) | (64 << 16);

double secondsOf(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The baseline: FluidSynth's own audio driver with the settings the program used to have.
class DriverOutput final : public MidiBackend {
public:
    DriverOutput() {
        settings_ = new_fluid_settings();
        fluid_settings_setnum(settings_, "synth.sample-rate", rate);
        fluid_settings_setnum(settings_, "synth.gain", 0.6);
        fluid_settings_setint(settings_, "synth.polyphony", 256);
        fluid_settings_setint(settings_, "audio.period-size", 512);
        fluid_settings_setint(settings_, "audio.periods", 2);
        fluid_settings_setstr(settings_, "audio.driver", "pulseaudio");
        synth_ = new_fluid_synth(settings_);
        fluid_synth_sfload(synth_, "/usr/share/sounds/sf2/default-GM.sf2", 1);
    }
    ~DriverOutput() override {
        delete_fluid_audio_driver(driver_);
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }
    void openDefaultOutput() override { driver_ = new_fluid_audio_driver(settings_, synth_); }
    void sendShortMessage(std::uint32_t word) override {
        const zumbrel::ChannelMessage message = zumbrel::decodeShortMessage(word);
        switch (message.kind()) {
        case 0x80:
            fluid_synth_noteoff(synth_, message.channel(), message.data1);
            break;
        case 0x90:
            fluid_synth_noteon(synth_, message.channel(), message.data1, message.data2);
            break;
        case 0xB0:
            fluid_synth_cc(synth_, message.channel(), message.data1, message.data2);
            break;
        case 0xC0:
            fluid_synth_program_change(synth_, message.channel(), message.data1);
            break;
        default:
            break;
        }
    }

private:
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
};

// Records the null sink's monitor in 1 ms pieces, noting when each piece arrived.
class SinkRecorder {
public:
    SinkRecorder() {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate, 1};
        pa_buffer_attr buffer{};
        buffer.maxlength = static_cast<std::uint32_t>(-1);
        buffer.fragsize = recordChunk * sizeof(float);
        int error = 0;
        stream_ = pa_simple_new(nullptr, "live-audio-probe", PA_STREAM_RECORD, "nullsink.monitor",
                                "probe", &spec, nullptr, &buffer, &error);
        if (stream_ == nullptr) {
            std::fprintf(stderr, "cannot record the sink: %s\n", pa_strerror(error));
            std::exit(1);
        }
        thread_ = std::thread([this] { run(); });
    }
    ~SinkRecorder() { stop(); }
    void stop() {
        if (thread_.joinable()) {
            stopping_ = true;
            thread_.join();
            pa_simple_free(stream_);
        }
    }

    std::vector<float> samples;
    std::vector<Clock::time_point> arrivals; // of the end of each chunk

private:
    void run() {
        std::vector<float> chunk(recordChunk);
        while (!stopping_) {
            int error = 0;
            if (pa_simple_read(stream_, chunk.data(), chunk.size() * sizeof(float), &error) < 0) {
                break;
            }
            arrivals.push_back(Clock::now());
            samples.insert(samples.end(), chunk.begin(), chunk.end());
        }
    }

    pa_simple* stream_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

struct TimedWord {
    long timeMs;
    std::uint32_t word;
};

std::vector<TimedWord> readReplay(const std::string& file) {
    std::ifstream in(file);
    std::vector<TimedWord> words;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("midi ", 0) != 0) {
            continue;
        }
        std::istringstream fields(line.substr(5));
        long time = 0;
        std::string hex;
        fields >> time >> hex;
        words.push_back({time, static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16))});
    }
    return words;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Onsets: a sample above a quarter of the peak after at least 60 ms below it.
std::vector<std::size_t> findOnsets(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float value : samples) {
        peak = std::max(peak, std::fabs(value));
    }
    std::vector<std::size_t> onsets;
    const float threshold = 0.25f * peak;
    std::size_t quietSince = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) >= threshold) {
            if (i - quietSince >= static_cast<std::size_t>(rate * 60 / 1000) || onsets.empty()) {
                onsets.push_back(i);
            }
            quietSince = i;
        }
    }
    return onsets;
}

// Runs of exact zeros of 1 ms or more between the first and the last sound.
int countDropouts(const std::vector<float>& samples) {
    std::size_t first = 0, last = samples.size();
    while (first < last && samples[first] == 0.0f) {
        ++first;
    }
    while (last > first && samples[last - 1] == 0.0f) {
        --last;
    }
    int dropouts = 0;
    std::size_t run = 0;
    for (std::size_t i = first; i < last; ++i) {
        run = samples[i] == 0.0f ? run + 1 : 0;
        if (run == static_cast<std::size_t>(rate / 1000)) {
            ++dropouts;
        }
    }
    return dropouts;
}

// Plays one tick's words the way the window does: stamped with the tick's nominal time.
void sendTick(MidiBackend& output, zumbrel::TickSchedule& schedule, Clock::duration interval,
              const std::vector<std::uint32_t>& words) {
    output.setDueTime(schedule.next(Clock::now(), interval));
    for (std::uint32_t word : words) {
        output.sendShortMessage(word);
    }
    output.setDueTime(std::nullopt);
}

void waitUntilSteady(const zumbrel::LiveOutput& output) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    std::int64_t startFrame = output.counters().renderedFrames;
    Clock::time_point start = Clock::now();
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double seconds = secondsOf(Clock::now() - start);
        const double rendered =
            static_cast<double>(output.counters().renderedFrames - startFrame) / rate;
        if (std::fabs(rendered - seconds) > 0.02) {
            startFrame = output.counters().renderedFrames;
            start = Clock::now();
        } else if (seconds >= 1.0) {
            return;
        }
    }
}

// "own" plays with the program's own timing; "own:PERIODxCOUNT-MAX" tries another.
zumbrel::PulseTiming liveTimingOf(const std::string& name) {
    zumbrel::PulseTiming timing;
    std::sscanf(name.c_str(), "own:%dx%d-%d", &timing.periodFrames, &timing.periodCount,
                &timing.maxPeriodCount);
    timing.maxPeriodCount = std::max(timing.maxPeriodCount, timing.periodCount);
    return timing;
}

// The onsets' offsets from the straight line that fits them best, signed, in milliseconds:
// what is left once a steady difference of rate between the sender's clock and the sink is
// taken out (the output follows a sound card's drift, a few hundredths of a millisecond a
// second).
std::vector<double> residualsOfFittedLine(const std::vector<double>& x,
                                          const std::vector<double>& y) {
    const zumbrel::bench::FittedLine line = zumbrel::bench::fitLine(x, y);
    std::vector<double> residuals;
    for (std::size_t i = 0; i < x.size(); ++i) {
        residuals.push_back(1000.0 * (y[i] - line.at(x[i])) / rate);
    }
    return residuals;
}

std::vector<double> deviationsFromFittedLine(const std::vector<double>& x,
                                             const std::vector<double>& y) {
    std::vector<double> deviations = residualsOfFittedLine(x, y);
    for (double& deviation : deviations) {
        deviation = std::fabs(deviation);
    }
    return deviations;
}

// How late a real-time thread asked to wake every millisecond is woken: the stalls that an
// audio buffer on this machine has to bridge.
int measureWakeups(double seconds) {
    sched_param parameters{};
    parameters.sched_priority = 5;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters);
    std::vector<double> lateness;
    Clock::time_point next = Clock::now();
    for (long i = 0; i < static_cast<long>(seconds * 1000); ++i) {
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
        lateness.push_back(1000.0 * secondsOf(Clock::now() - next));
    }
    std::printf("wake_late_ms p50 %.2f p99 %.2f p999 %.2f max %.2f\n", percentile(lateness, 0.5),
                percentile(lateness, 0.99), percentile(lateness, 0.999), percentile(lateness, 1.0));
    return 0;
}

long steadyMillis(Clock::time_point time) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

int listen(double seconds) {
    SinkRecorder recorder;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    recorder.stop();
    const auto first = std::find_if(recorder.samples.begin(), recorder.samples.end(),
                                    [](float sample) { return std::fabs(sample) > 0.01f; });
    if (first == recorder.samples.end()) {
        std::printf("first_sound_ms none\n");
    } else {
        const auto index = static_cast<std::size_t>(first - recorder.samples.begin());
        const std::size_t chunk = index / recordChunk;
        const double after = static_cast<double>((chunk + 1) * recordChunk - index) / rate;
        std::printf("first_sound_ms %ld\n",
                    steadyMillis(recorder.arrivals[chunk]) - std::lround(1000.0 * after));
    }
    std::printf("dropouts %d\n", countDropouts(recorder.samples));
    return 0;
}

// Onsets of short percussive notes that overlap (several voices, the reverberation): a
// millisecond whose peak is three times that of the five before it and above a tenth of the
// loudest, at least 20 ms after the last onset.
std::vector<std::size_t> findPercussiveOnsets(const std::vector<float>& samples) {
    const std::size_t chunks = samples.size() / recordChunk;
    std::vector<float> envelope(chunks);
    float loudest = 0.0f;
    for (std::size_t c = 0; c < chunks; ++c) {
        for (std::size_t i = c * recordChunk; i < (c + 1) * recordChunk; ++i) {
            envelope[c] = std::max(envelope[c], std::fabs(samples[i]));
        }
        loudest = std::max(loudest, envelope[c]);
    }
    std::vector<std::size_t> onsets;
    constexpr std::size_t before = 5;
    constexpr std::size_t apart = 20;
    std::size_t last = 0;
    for (std::size_t c = before; c < chunks; ++c) {
        float previous = 0.0f;
        for (std::size_t k = c - before; k < c; ++k) {
            previous += envelope[k] / static_cast<float>(before);
        }
        if (envelope[c] > 3.0f * previous && envelope[c] > 0.1f * loudest &&
            (onsets.empty() || c - last >= apart)) {
            // The attack's start: the first sample well above what rang before and above a
            // third of the peak of the next 5 ms, whichever the note's loudness.
            float peak = 0.0f;
            for (std::size_t i = c * recordChunk;
                 i < std::min(samples.size(), (c + before) * recordChunk); ++i) {
                peak = std::max(peak, std::fabs(samples[i]));
            }
            const float level = std::max(0.3f * peak, 2.0f * previous);
            std::size_t i = (c - 1) * recordChunk;
            while (std::fabs(samples[i]) < level) {
                ++i;
            }
            onsets.push_back(i);
            last = c;
        }
    }
    return onsets;
}

// The onsets' distance from a grid of ticks fitted to them, and the steps in it: a latency
// that changes while playing moves every later note.
int rhythm(double seconds, double tickMs) {
    SinkRecorder recorder;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    recorder.stop();
    const std::vector<std::size_t> onsets = findPercussiveOnsets(recorder.samples);
    if (onsets.size() < 20) {
        float peak = 0.0f;
        for (float value : recorder.samples) {
            peak = std::max(peak, std::fabs(value));
        }
        std::printf("onsets %zu in %.1f s recorded (peak %.3f): too few\n", onsets.size(),
                    static_cast<double>(recorder.samples.size()) / rate, peak);
        return 1;
    }
    const double tickFrames = rate * tickMs / 1000.0;
    std::vector<double> ticks;
    std::vector<double> frames;
    // Each onset's tick counted from the one before, so that a latency that moves (by less
    // than half a tick at a time) does not confuse which tick a note belongs to.
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        const double since =
            i == 0 ? 0.0 : std::round(static_cast<double>(onsets[i] - onsets[i - 1]) / tickFrames);
        ticks.push_back(i == 0 ? 0.0 : ticks.back() + since);
        frames.push_back(static_cast<double>(onsets[i] - onsets.front()) -
                         ticks.back() * tickFrames);
    }
    const std::vector<double> deviation = deviationsFromFittedLine(ticks, frames);
    const std::vector<double> signedMs = residualsOfFittedLine(ticks, frames);
    constexpr std::size_t window = 10;
    std::vector<double> steps;
    std::vector<double> stepTimes;
    for (std::size_t i = window; i + window <= signedMs.size(); ++i) {
        const double before =
            percentile({signedMs.begin() + static_cast<std::ptrdiff_t>(i - window),
                        signedMs.begin() + static_cast<std::ptrdiff_t>(i)},
                       0.5);
        const double after =
            percentile({signedMs.begin() + static_cast<std::ptrdiff_t>(i),
                        signedMs.begin() + static_cast<std::ptrdiff_t>(i + window)},
                       0.5);
        if (std::fabs(after - before) > 1.5) {
            steps.push_back(after - before);
            stepTimes.push_back(static_cast<double>(onsets[i]) / rate);
            i += window;
        }
    }
    std::printf("onsets %zu over %.0f s\n", onsets.size(), seconds);
    std::printf("grid_deviation_ms p50 %.2f p99 %.2f max %.2f\n", percentile(deviation, 0.5),
                percentile(deviation, 0.99), percentile(deviation, 1.0));
    std::printf("latency_steps %zu", steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::printf(" %+.1f (at %.0f s)", steps[i], stepTimes[i]);
    }
    std::printf(" ms\ndropouts %d\n", countDropouts(recorder.samples));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "wakeups") {
        return measureWakeups(std::stod(argv[2]));
    }
    if (argc == 3 && std::string(argv[1]) == "listen") {
        return listen(std::stod(argv[2]));
    }
    if (argc == 4 && std::string(argv[1]) == "rhythm") {
        return rhythm(std::stod(argv[2]), std::stod(argv[3]));
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: live_audio_probe own|driver grid|replay [FILE] SECONDS\n");
        return 2;
    }
    const std::string outputName = argv[1];
    const std::string pattern = argv[2];
    const bool replay = pattern == "replay";
    const double seconds = std::stod(argv[replay ? 4 : 3]);

    std::unique_ptr<MidiBackend> output;
    zumbrel::LiveOutput* own = nullptr;
    if (outputName.rfind("own", 0) == 0) {
        std::vector<std::unique_ptr<zumbrel::AudioDriver>> drivers;
        drivers.push_back(std::make_unique<zumbrel::PulseDriver>(liveTimingOf(outputName)));
        auto liveOutput =
            std::make_unique<zumbrel::LiveOutput>(std::move(drivers), zumbrel::LiveOutputOptions{});
        own = liveOutput.get();
        output = std::move(liveOutput);
    } else {
        output = std::make_unique<DriverOutput>();
    }
    output->openDefaultOutput();
    if (own != nullptr) {
        while (!own->soundReady() || !own->connected()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    SinkRecorder recorder;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // A sound server may take a while to settle a new stream's latency: play on once the
    // output has kept up with the clock for a second.
    if (own != nullptr) {
        waitUntilSteady(*own);
    }
    const auto before = own != nullptr ? own->counters() : zumbrel::LiveOutput::Counters{};
    const double cpuBefore = cpuSeconds();

    // Each tick: its strict time and its words; the send times are noted for the latency.
    std::map<long, std::vector<std::uint32_t>> ticks;
    Clock::duration interval = gridInterval;
    if (replay) {
        const std::vector<TimedWord> words = readReplay(argv[3]);
        for (const TimedWord& word : words) {
            if (word.timeMs <= seconds * 1000) {
                ticks[word.timeMs].push_back(word.word);
            }
        }
        // The tick interval of the replayed run: the commonest gap between ticks.
        std::map<long, int> gaps;
        for (auto it = ticks.begin(); std::next(it) != ticks.end(); ++it) {
            ++gaps[std::next(it)->first - it->first];
        }
        if (!gaps.empty()) {
            interval = std::chrono::milliseconds(
                std::max_element(gaps.begin(), gaps.end(), [](auto a, auto b) {
                    return a.second < b.second;
                })->first);
            // The window's timer ticks on when a tick plays nothing, and each tick moves the
            // schedule on: so do the silent ticks here.
            const long step =
                std::chrono::duration_cast<std::chrono::milliseconds>(interval).count();
            const long last = ticks.rbegin()->first;
            for (long time = ticks.begin()->first; time <= last; time += step) {
                ticks.try_emplace(time);
            }
        }
    } else {
        const long count = static_cast<long>(seconds * 1000 / 100);
        for (long k = 0; k < count; ++k) {
            ticks[k * 100] = {woodBlock};
            ticks[k * 100 + 30] = {woodBlockOff};
        }
    }

    zumbrel::TickSchedule schedule;
    std::vector<Clock::time_point> noteSends;
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(50);
    for (const auto& [timeMs, words] : ticks) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(timeMs));
        if (!replay && !words.empty() && words.front() == woodBlock) {
            noteSends.push_back(Clock::now());
        }
        sendTick(*output, schedule,
                 replay ? interval : std::chrono::milliseconds(timeMs % 100 == 0 ? 70 : 30), words);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpu = cpuSeconds() - cpuBefore;
    recorder.stop();

    std::printf("output %s, pattern %s, %.0f s\n", outputName.c_str(), pattern.c_str(), seconds);
    std::printf("cpu_seconds %.3f\n", cpu);
    std::printf("dropouts %d\n", countDropouts(recorder.samples));
    if (own != nullptr) {
        const auto after = own->counters();
        std::printf(
            "buffer_periods %d -> %d, heard latency %.1f -> %.1f ms\n",
            before.leadFrames / before.periodFrames - 1, after.leadFrames / after.periodFrames - 1,
            1000.0 * before.heardLatencyFrames / rate, 1000.0 * after.heardLatencyFrames / rate);
        std::printf("underruns %llu\nlate %llu\nrelocks %llu\nrealtime %d\n",
                    static_cast<unsigned long long>(after.underruns - before.underruns),
                    static_cast<unsigned long long>(after.lateMessages - before.lateMessages),
                    static_cast<unsigned long long>(after.relocks - before.relocks),
                    own->isRealtime() ? 1 : 0);
    }
    if (replay) {
        return 0;
    }

    // Each onset belongs to the last note sent before it reached the recorder (the latency is
    // well under the grid's 100 ms); its offset from the strict grid, counted in recorded
    // frames from the first onset, has its constant part (the median) taken out.
    const std::vector<std::size_t> onsets = findOnsets(recorder.samples);
    std::vector<double> offsets;
    std::vector<double> noteNumbers;
    std::vector<double> latencies;
    const double gridFrames = rate * secondsOf(gridInterval);
    long firstNote = -1;
    std::size_t firstOnset = 0;
    for (std::size_t onset : onsets) {
        const auto chunk = onset / recordChunk;
        if (chunk >= recorder.arrivals.size()) {
            continue;
        }
        const double framesAfterOnset = static_cast<double>((chunk + 1) * recordChunk - onset);
        const Clock::time_point heard =
            recorder.arrivals[chunk] - std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(framesAfterOnset / rate));
        const auto sent = std::upper_bound(noteSends.begin(), noteSends.end(), heard);
        if (sent == noteSends.begin()) {
            continue;
        }
        const long note = std::distance(noteSends.begin(), sent) - 1;
        if (firstNote < 0) {
            firstNote = note;
            firstOnset = onset;
            offsets.push_back(0.0);
        } else {
            offsets.push_back(static_cast<double>(onset - firstOnset) -
                              static_cast<double>(note - firstNote) * gridFrames);
        }
        noteNumbers.push_back(static_cast<double>(note - firstNote));
        latencies.push_back(1000.0 * secondsOf(heard - *std::prev(sent)));
    }
    const double median = percentile(offsets, 0.5);
    std::vector<double> deviations;
    for (double offset : offsets) {
        deviations.push_back(1000.0 * std::fabs(offset - median) / rate);
    }
    std::printf("onsets %zu of %zu\n", onsets.size(), noteSends.size());
    std::printf("deviation_ms p50 %.2f p99 %.2f max %.2f\n", percentile(deviations, 0.5),
                percentile(deviations, 0.99), percentile(deviations, 1.0));
    const std::vector<double> jitter = deviationsFromFittedLine(noteNumbers, offsets);
    std::printf("jitter_ms p50 %.2f p99 %.2f max %.2f\n", percentile(jitter, 0.5),
                percentile(jitter, 0.99), percentile(jitter, 1.0));
    std::printf("latency_ms min %.1f p50 %.1f max %.1f\n", percentile(latencies, 0.0),
                percentile(latencies, 0.5), percentile(latencies, 1.0));
    return 0;
}
