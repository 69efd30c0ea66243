#include "shells/script/wav_renderer.h"

#include "audio/synth_engine.h"
#include "audio/synth_renderer.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>

namespace zumbrel::script {

namespace {

constexpr std::int64_t framesPerMillisecond = renderSampleRate / 1000;
constexpr std::int64_t nanosPerMillisecond = 1'000'000;
constexpr int blockFrames = 256;

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

std::int64_t nanosOfFrame(std::int64_t frame) {
    return frame * nanosPerMillisecond / framesPerMillisecond;
}

// Drives the renderer on the virtual clock: each message is posted just before the block
// that holds its frame, so that it lands on that frame; the limiter's delay is dropped from
// the start so that the file's frames line up with the virtual clock.
class FileRender {
public:
    FileRender(SynthRenderer& renderer, SNDFILE* file) : renderer_(renderer), file_(file) {}

    bool run(const std::vector<TimedMessage>& messages, std::int64_t endFrame) {
        std::size_t next = 0;
        std::int64_t skip = renderer_.delayFrames();
        const std::int64_t lastFrame = endFrame + renderer_.delayFrames();
        for (std::int64_t frame = 0; frame < lastFrame; frame += blockFrames) {
            const int count =
                static_cast<int>(std::min<std::int64_t>(blockFrames, lastFrame - frame));
            for (; next < messages.size() &&
                   messages[next].time * framesPerMillisecond < frame + count;
                 ++next) {
                renderer_.post({messages[next].time * nanosPerMillisecond, messages[next].word});
            }
            renderer_.render(left_.data(), right_.data(), count, nanosOfFrame(frame));
            const int from = static_cast<int>(std::min<std::int64_t>(skip, count));
            skip -= from;
            if (!write(from, count)) {
                return false;
            }
        }
        return true;
    }

private:
    bool write(int from, int to) {
        for (int i = from; i < to; ++i) {
            const auto at = static_cast<std::size_t>(i - from);
            interleaved_[2 * at] = left_[static_cast<std::size_t>(i)];
            interleaved_[2 * at + 1] = right_[static_cast<std::size_t>(i)];
        }
        return sf_writef_float(file_, interleaved_.data(), to - from) == to - from;
    }

    SynthRenderer& renderer_;
    SNDFILE* file_;
    std::vector<float> left_ = std::vector<float>(blockFrames);
    std::vector<float> right_ = std::vector<float>(blockFrames);
    std::vector<float> interleaved_ = std::vector<float>(2 * blockFrames);
};

} // namespace

std::string renderWav(const std::vector<TimedMessage>& messages, std::int64_t endTime,
                      const std::string& file, const std::string& soundFont) {
    // Messages are posted ahead of their frames, so none needs any latency to arrive in time.
    SynthEngine engine(renderSampleRate);
    SynthRenderer renderer(engine, RenderTiming{renderSampleRate, 0, blockFrames});
    if (!engine.loadSoundFont(soundFont)) {
        return soundFont.empty() ? "no General MIDI SoundFont could be loaded"
                                 : "cannot load the SoundFont '" + soundFont + "'";
    }

    SF_INFO info{};
    info.samplerate = renderSampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const SndfilePtr output(sf_open(file.c_str(), SFM_WRITE, &info));
    if (!output) {
        return "cannot write '" + file + "': " + sf_strerror(nullptr);
    }
    // The limiter keeps every sample below full scale; clipping is only a safety net.
    sf_command(output.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

    const std::int64_t lastTime = messages.empty() ? 0 : messages.back().time;
    const std::int64_t end = std::max(endTime, lastTime) + renderTailMilliseconds;
    FileRender render(renderer, output.get());
    if (!render.run(messages, end * framesPerMillisecond)) {
        return "cannot write '" + file + "'";
    }
    return {};
}

} // namespace zumbrel::script
