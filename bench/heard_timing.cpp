// How far each note of a session lies, as heard, from where its due time puts it.
//
// Each chord or note that starts alone is rendered alone by the program's own synthesiser, from
// the first frame of one of FluidSynth's 64-frame blocks, so that the template starts exactly
// where the note does; the template's first 10 ms are then found in the recording of the
// session (normalised cross-correlation, to a fraction of a frame) near where the note before
// it was found. Comparing each note with itself, and not an onset with a grid, takes away
// what the notes' different attacks would add: what is left is the note's distance from its
// due time, the latency aside (a line through all: the sink's clock may run a little fast or
// slow, and the recording counts its frames), including FluidSynth's own 64-frame grain
// (up to 1.33 ms at 48 kHz) as the listener hears it.
//
// Usage: heard_timing [--steady-clock] RECORDING.raw NOTES SOUNDFONT [EACH]
//        heard_timing --simulate JITTER_MS STEP_MS NOTES SOUNDFONT OUT.raw
// RECORDING: float32 mono at 48 kHz (the null sink's monitor); --steady-clock when it is on the
// steady clock's time (bench/graph_capture), whose latency is then a constant. NOTES: the session's
// messages as "milliseconds status data1 data2" lines, the program's own recording (--record) of
// it, whose times are the ticks' due times (bench/take_messages.py writes them). EACH, when given,
// gets a line for every note found: its second in the recording, how far it lies off (ms,
// signed) and its likeness. --simulate renders the notes as a live output would, each chord
// shifted by a random amount of up to JITTER_MS either way, and every note from the middle of
// the session on STEP_MS later (a latency step), so that the judge can be seen to find what
// was put in.
#include "audio/synth_engine.h"
#include "fitted_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int rate = 48000;
constexpr int framesPerMs = rate / 1000;
constexpr int fluidBlock = 64;
constexpr int attackFrames = 10 * framesPerMs; // the part of a note compared
constexpr int templateFrames = 512;            // rendered: a whole number of FluidSynth's blocks
// How far a note is looked for around where the one before it was found: a latency step of a
// large quantum's length stays in reach.
constexpr int searchFrames = 25 * framesPerMs;
// Notes closer than this to another's start are left out: their attacks overlap.
constexpr int aloneMs = 15;
constexpr double minimumLikeness = 0.9;

struct Message {
    std::int64_t ms = 0;
    std::uint32_t word = 0;
};

// The notes that start at one due time, with the instrument of each channel then.
struct Chord {
    std::int64_t ms = 0;
    std::vector<std::uint32_t> notes;
    std::vector<std::uint32_t> instruments; // bank selects and program changes for their channels
};

int channelOf(std::uint32_t word) {
    return static_cast<int>(word & 0x0F);
}
bool isNoteOn(std::uint32_t word) {
    return (word & 0xF0) == 0x90 && ((word >> 16) & 0x7F) > 0;
}

std::vector<Message> readMessages(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<Message> messages;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Message message;
        unsigned statusByte = 0;
        unsigned data1 = 0;
        unsigned data2 = 0;
        if (fields >> message.ms >> statusByte >> data1 >> data2) {
            message.word = statusByte | (data1 << 8) | (data2 << 16);
            messages.push_back(message);
        }
    }
    return messages;
}

std::vector<Chord> chordsOf(const std::vector<Message>& messages) {
    std::array<std::uint32_t, 16> bank{};
    std::array<std::uint32_t, 16> program{};
    std::array<bool, 16> programGiven{};
    std::vector<Chord> chords;
    for (const Message& message : messages) {
        const std::uint32_t kind = message.word & 0xF0;
        const int channel = channelOf(message.word);
        if (kind == 0xC0) {
            program[channel] = message.word;
            programGiven[channel] = true;
        } else if (kind == 0xB0 && ((message.word >> 8) & 0x7F) == 0) {
            bank[channel] = message.word;
        } else if (isNoteOn(message.word)) {
            if (chords.empty() || chords.back().ms != message.ms) {
                chords.push_back({message.ms, {}, {}});
            }
            Chord& chord = chords.back();
            chord.notes.push_back(message.word);
            if (bank[channel] != 0) {
                chord.instruments.push_back(bank[channel]);
            }
            if (programGiven[channel]) {
                chord.instruments.push_back(program[channel]);
            }
        }
    }
    return chords;
}

std::vector<float> readRecording(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), samples.size() * sizeof(float),
                reinterpret_cast<char*>(samples.data()));
    return samples;
}

// Renders the next `frames` frames as one mono signal.
std::vector<float> renderMono(zumbrel::SynthEngine& engine, int frames) {
    std::vector<float> left(frames, 0.0F);
    std::vector<float> right(frames, 0.0F);
    engine.render(left.data(), right.data(), frames);
    for (int i = 0; i < frames; ++i) {
        left[i] = 0.5F * (left[i] + right[i]);
    }
    return left;
}

void silenceAll(zumbrel::SynthEngine& engine) {
    for (std::uint32_t channel = 0; channel < 16; ++channel) {
        engine.play(0xB0 | channel | (120U << 8)); // all sound off
        engine.play(0xB0 | channel | (121U << 8)); // reset controllers
    }
    renderMono(engine, 8 * fluidBlock);
}

// The chord's first frames rendered alone, its notes starting on the first frame.
std::vector<float> renderAlone(zumbrel::SynthEngine& engine, const Chord& chord) {
    silenceAll(engine);
    for (const std::uint32_t word : chord.instruments) {
        engine.play(word);
    }
    renderMono(engine, fluidBlock);
    for (const std::uint32_t word : chord.notes) {
        engine.play(word);
    }
    std::vector<float> sound = renderMono(engine, templateFrames);
    sound.resize(attackFrames);
    for (const std::uint32_t word : chord.notes) {
        engine.play((word & 0xFFFF) ^ 0x10); // its note-off
    }
    return sound;
}

std::string keyOf(const Chord& chord) {
    std::string key;
    for (const auto* words : {&chord.instruments, &chord.notes}) {
        for (const std::uint32_t word : *words) {
            key += std::to_string(word) + ',';
        }
        key += '|';
    }
    return key;
}

// Where in the recording (its ms) session time 0 lies: the shift that puts the most rises of
// the recording's loudness on the chords' due times.
std::int64_t coarseShiftMs(const std::vector<float>& recording, const std::vector<Chord>& chords) {
    const std::int64_t recordedMs = static_cast<std::int64_t>(recording.size()) / framesPerMs;
    std::vector<double> rise(recordedMs, 0.0);
    double previous = 0.0;
    for (std::int64_t ms = 0; ms < recordedMs; ++ms) {
        double energy = 0.0;
        for (int i = 0; i < framesPerMs; ++i) {
            const double v = recording[ms * framesPerMs + i];
            energy += v * v;
        }
        rise[ms] = std::max(0.0, energy - previous);
        previous = energy;
    }
    const std::int64_t lastDue = chords.back().ms;
    double best = -1.0;
    std::int64_t bestShift = 0;
    for (std::int64_t shift = -lastDue; shift < recordedMs; ++shift) {
        double score = 0.0;
        for (const Chord& chord : chords) {
            const std::int64_t at = chord.ms + shift;
            if (at >= 0 && at + 1 < recordedMs) {
                score += rise[at] + rise[at + 1];
            }
        }
        if (score > best) {
            best = score;
            bestShift = shift;
        }
    }
    return bestShift;
}

struct Found {
    double frame = 0.0; // where the chord starts in the recording
    double likeness = 0.0;
};

// The template's best place in [from, to], to a fraction of a frame.
Found bestPlace(const std::vector<float>& recording, const std::vector<float>& sound,
                std::int64_t from, std::int64_t to) {
    double soundEnergy = 0.0;
    for (const float v : sound) {
        soundEnergy += double(v) * v;
    }
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, static_cast<std::int64_t>(recording.size()) - attackFrames);
    std::vector<double> likeness;
    for (std::int64_t at = from; at <= to; ++at) {
        double product = 0.0;
        double energy = 0.0;
        for (int i = 0; i < attackFrames; ++i) {
            const double v = recording[at + i];
            product += v * sound[i];
            energy += v * v;
        }
        likeness.push_back(
            energy > 0.0 && soundEnergy > 0.0 ? product / std::sqrt(energy * soundEnergy) : 0.0);
    }
    if (likeness.empty()) {
        return {};
    }
    const auto best = std::max_element(likeness.begin(), likeness.end());
    const std::size_t i = static_cast<std::size_t>(best - likeness.begin());
    double fraction = 0.0;
    if (i > 0 && i + 1 < likeness.size()) {
        const double a = likeness[i - 1];
        const double b = likeness[i];
        const double c = likeness[i + 1];
        const double curve = a - 2 * b + c;
        fraction = curve < 0.0 ? 0.5 * (a - c) / curve : 0.0;
    }
    return {static_cast<double>(from) + static_cast<double>(i) + fraction, *best};
}

// Runs of at least a millisecond of exact zeros that cut into sound (the sample before them
// above -60 dBFS): cycles the server or the recorder lost, beside which a step in the latency
// is theirs. Sound that dies away may end in exact zeros too; it does not count.
int dropoutsIn(const std::vector<float>& recording) {
    constexpr float audible = 1e-3F;
    int dropouts = 0;
    int run = 0;
    bool cut = false;
    for (std::size_t i = 1; i < recording.size(); ++i) {
        if (recording[i] != 0.0F) {
            run = 0;
            continue;
        }
        if (run == 0) {
            cut = std::fabs(recording[i - 1]) >= audible;
        }
        ++run;
        dropouts += cut && run == framesPerMs ? 1 : 0;
    }
    return dropouts;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.empty()
               ? 0.0
               : values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

int judge(const std::string& recordingFile, const std::string& notesFile,
          const std::string& soundFont, const std::string& eachFile, bool onSteadyClock) {
    const std::vector<Chord> chords = chordsOf(readMessages(notesFile));
    const std::vector<float> recording = readRecording(recordingFile);
    if (chords.empty() || recording.size() < static_cast<std::size_t>(rate)) {
        std::cerr << "heard_timing: nothing to judge\n";
        return 1;
    }
    zumbrel::SynthEngine engine(rate);
    if (!engine.loadSoundFont(soundFont)) {
        std::cerr << "heard_timing: cannot load " << soundFont << '\n';
        return 1;
    }
    std::map<std::string, std::vector<float>> sounds;
    double shift = static_cast<double>(coarseShiftMs(recording, chords) * framesPerMs);
    std::vector<double> lagMs;
    std::vector<double> atSeconds;
    std::vector<double> likenesses;
    std::size_t inRecording = 0;
    std::size_t alone = 0;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const Chord& chord = chords[i];
        const double expected = static_cast<double>(chord.ms * framesPerMs) + shift;
        if (expected < searchFrames ||
            expected + searchFrames + attackFrames > static_cast<double>(recording.size())) {
            continue;
        }
        ++inRecording;
        const bool lonely = (i == 0 || chord.ms - chords[i - 1].ms >= aloneMs) &&
                            (i + 1 == chords.size() || chords[i + 1].ms - chord.ms >= aloneMs);
        if (!lonely) {
            continue;
        }
        ++alone;
        const std::string key = keyOf(chord);
        auto sound = sounds.find(key);
        if (sound == sounds.end()) {
            sound = sounds.emplace(key, renderAlone(engine, chord)).first;
        }
        const auto centre = static_cast<std::int64_t>(std::lround(expected));
        const Found found =
            bestPlace(recording, sound->second, centre - searchFrames, centre + searchFrames);
        if (found.likeness < minimumLikeness) {
            continue;
        }
        shift = found.frame - static_cast<double>(chord.ms * framesPerMs);
        lagMs.push_back(shift / framesPerMs);
        atSeconds.push_back(found.frame / rate);
        likenesses.push_back(found.likeness);
    }
    // Figures from a few notes, or from fewer than half of them, would judge what is left
    // after the worst is lost.
    if (lagMs.size() < 20 || 2 * lagMs.size() < alone) {
        std::cerr << "heard_timing: cannot judge: only " << lagMs.size() << " of " << alone
                  << " notes found in the recording\n";
        return 1;
    }
    // The latency, as a line through the notes' lags: a sink's clock may run a little off the
    // steady clock (PulseAudio's null sink runs some hundred ppm fast), and the recording counts
    // the sink's frames. A recording on the steady clock's time has a constant latency: a
    // line there would hide notes that drift off their due times.
    const zumbrel::bench::FittedLine line =
        onSteadyClock ? zumbrel::bench::FittedLine{percentile(lagMs, 0.5), 0.0}
                      : zumbrel::bench::fitLine(atSeconds, lagMs);
    std::vector<double> off;
    std::vector<double> signedOff;
    for (std::size_t i = 0; i < lagMs.size(); ++i) {
        signedOff.push_back(lagMs[i] - line.at(atSeconds[i]));
        off.push_back(std::abs(signedOff.back()));
    }
    if (!eachFile.empty()) {
        std::ofstream each(eachFile);
        for (std::size_t i = 0; i < lagMs.size(); ++i) {
            each << atSeconds[i] << ' ' << signedOff[i] << ' ' << likenesses[i] << '\n';
        }
    }
    // Steps: where the median of the next twelve notes' lag differs from that of the twelve
    // before by more than 2 ms (a quantum of 128 frames is 2.7 ms), the largest of each run of
    // such places. Notes that only scatter seldom move a median of twelve that far.
    constexpr std::size_t side = 12;
    constexpr double stepMs = 2.0;
    std::vector<std::string> steps;
    double runBest = 0.0;
    std::size_t runAt = 0;
    auto endRun = [&] {
        char text[48];
        std::snprintf(text, sizeof text, "%+.2f@%.1fs", runBest, atSeconds[runAt]);
        steps.emplace_back(text);
        runBest = 0.0;
    };
    auto sideMedian = [&lagMs](std::size_t from) {
        return percentile({lagMs.begin() + static_cast<std::ptrdiff_t>(from),
                           lagMs.begin() + static_cast<std::ptrdiff_t>(from + side)},
                          0.5);
    };
    for (std::size_t i = side; i + side <= lagMs.size(); ++i) {
        const double change = sideMedian(i) - sideMedian(i - side);
        if (std::abs(change) > stepMs) {
            if (std::abs(change) > std::abs(runBest)) {
                runBest = change;
                runAt = i;
            }
        } else if (runBest != 0.0) {
            endRun();
        }
    }
    if (runBest != 0.0) {
        endRun();
    }
    std::printf("notes %zu alone %zu found %zu off_due_ms p50 %.3f p99 %.3f max %.3f latency_ms "
                "%.2f sink_rate_ppm %+.0f dropouts %d steps %zu",
                inRecording, alone, lagMs.size(), percentile(off, 0.5), percentile(off, 0.99),
                *std::max_element(off.begin(), off.end()), percentile(lagMs, 0.5),
                line.slope * 1000.0, dropoutsIn(recording), steps.size());
    for (const std::string& step : steps) {
        std::printf(" %s", step.c_str());
    }
    std::printf("\n");
    return 0;
}

// Renders every message as a live output would (FluidSynth starting each note at its next
// block), each chord's messages shifted by up to `jitterMs` either way and by `stepMs` from the
// middle of the session on, 250 ms into the file.
int simulate(double jitterMs, double stepMs, const std::string& notesFile,
             const std::string& soundFont, const std::string& outFile) {
    const std::vector<Message> messages = readMessages(notesFile);
    zumbrel::SynthEngine engine(rate);
    if (messages.empty() || !engine.loadSoundFont(soundFont)) {
        std::cerr << "heard_timing: nothing to simulate\n";
        return 1;
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-jitterMs, jitterMs);
    std::ofstream out(outFile, std::ios::binary);
    std::int64_t rendered = 0;
    std::int64_t shiftedMs = -1;
    double shiftFrames = 0.0;
    constexpr std::int64_t leadFrames = 250 * framesPerMs + 17;
    for (const Message& message : messages) {
        if (message.ms != shiftedMs) {
            shiftedMs = message.ms;
            const bool stepped = message.ms * 2 > messages.back().ms;
            shiftFrames = (jitter(random) + (stepped ? stepMs : 0.0)) * framesPerMs;
        }
        const auto frame = std::max<std::int64_t>(rendered, leadFrames + message.ms * framesPerMs +
                                                                std::llround(shiftFrames));
        while (rendered < frame) {
            const int piece = static_cast<int>(std::min<std::int64_t>(frame - rendered, 4096));
            const std::vector<float> sound = renderMono(engine, piece);
            out.write(reinterpret_cast<const char*>(sound.data()),
                      static_cast<std::streamsize>(sound.size() * sizeof(float)));
            rendered += piece;
        }
        engine.play(message.word);
    }
    const std::vector<float> tail = renderMono(engine, rate);
    out.write(reinterpret_cast<const char*>(tail.data()),
              static_cast<std::streamsize>(tail.size() * sizeof(float)));
    return out ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    try {
        if (argc == 7 && std::string(argv[1]) == "--simulate") {
            return simulate(std::stod(argv[2]), std::stod(argv[3]), argv[4], argv[5], argv[6]);
        }
        const bool onSteadyClock = argc > 1 && std::string(argv[1]) == "--steady-clock";
        const int first = onSteadyClock ? 2 : 1;
        if (argc - first == 3 || argc - first == 4) {
            return judge(argv[first], argv[first + 1], argv[first + 2],
                         argc - first == 4 ? argv[first + 3] : "", onSteadyClock);
        }
    } catch (const std::exception& error) {
        std::cerr << "heard_timing: " << error.what() << '\n';
        return 1;
    }
    std::cerr << "usage: heard_timing [--steady-clock] RECORDING.raw NOTES SOUNDFONT [EACH]\n"
                 "       heard_timing --simulate JITTER_MS STEP_MS NOTES SOUNDFONT OUT.raw\n";
    return 2;
}
