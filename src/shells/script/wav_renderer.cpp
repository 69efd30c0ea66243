#include "shells/script/wav_renderer.h"

#include "music/synth_engine.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>

namespace zumbrel::script {

namespace {

constexpr std::int64_t framesPerMillisecond = renderSampleRate / 1000;
constexpr int blockFrames = 4096;

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Renders frames from the synthesiser into the file, block by block.
class FrameWriter {
public:
    FrameWriter(SynthEngine& synth, SNDFILE* file) : synth_(synth), file_(file) {}

    bool renderUntil(std::int64_t frame) {
        while (written_ < frame) {
            const int count =
                static_cast<int>(std::min<std::int64_t>(blockFrames, frame - written_));
            synth_.render(left_.data(), right_.data(), count);
            for (int i = 0; i < count; ++i) {
                interleaved_[2 * static_cast<std::size_t>(i)] = left_[static_cast<std::size_t>(i)];
                interleaved_[2 * static_cast<std::size_t>(i) + 1] =
                    right_[static_cast<std::size_t>(i)];
            }
            if (sf_writef_float(file_, interleaved_.data(), count) != count) {
                return false;
            }
            written_ += count;
        }
        return true;
    }

private:
    SynthEngine& synth_;
    SNDFILE* file_;
    std::int64_t written_ = 0;
    std::vector<float> left_ = std::vector<float>(blockFrames);
    std::vector<float> right_ = std::vector<float>(blockFrames);
    std::vector<float> interleaved_ = std::vector<float>(2 * blockFrames);
};

} // namespace

std::string renderWav(const std::vector<TimedMessage>& messages, std::int64_t endTime,
                      const std::string& file) {
    SynthEngine synth(renderSampleRate);
    if (!synth.loadSoundFont()) {
        return "no General MIDI SoundFont could be loaded";
    }

    SF_INFO info{};
    info.samplerate = renderSampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const SndfilePtr output(sf_open(file.c_str(), SFM_WRITE, &info));
    if (!output) {
        return "cannot write '" + file + "': " + sf_strerror(nullptr);
    }
    // Loud chords are clipped rather than wrapped around.
    sf_command(output.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

    FrameWriter writer(synth, output.get());
    const std::string writeError = "cannot write '" + file + "'";
    for (const TimedMessage& message : messages) {
        if (!writer.renderUntil(message.time * framesPerMillisecond)) {
            return writeError;
        }
        synth.play(message.word);
    }
    const std::int64_t lastTime = messages.empty() ? 0 : messages.back().time;
    const std::int64_t end = std::max(endTime, lastTime) + renderTailMilliseconds;
    if (!writer.renderUntil(end * framesPerMillisecond)) {
        return writeError;
    }
    return {};
}

} // namespace zumbrel::script
