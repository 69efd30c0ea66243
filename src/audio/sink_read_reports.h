#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zumbrel {

// A sound server's reports of where its sink reads a playback stream, each read as the time
// the stream's first frame was heard: the report's time, less the frames the sink had read by
// then, plus the sink's own latency. While the stream plays on, every report gives the same
// time; a lasting move is the frames heard at a new time from then on (a server that ran the
// stream dry and played it on later). A report now and then comes late (the server answered a
// cycle after it read) and puts that time later by a few milliseconds: the middle one of the
// last three reports is taken, so a single wild one never moves the notes and a real move is
// taken at the second report that shows it.
class SinkReadReports {
public:
    explicit SinkReadReports(int sampleRate) : sampleRate_(sampleRate) {}

    // At `reportedNanos` on the steady clock the sink had read `framesRead` frames of the
    // stream, which are heard `sinkLatencyNanos` after the sink reads them.
    void take(std::int64_t reportedNanos, std::int64_t framesRead, std::int64_t sinkLatencyNanos);
    bool any() const { return taken_ > 0; }
    // When the stream's frame `frame` is heard, by the reports so far; only once there is any.
    std::int64_t heardAt(std::int64_t frame) const;
    void clear() { taken_ = 0; }

private:
    std::int64_t firstFrameHeardAt() const;

    int sampleRate_;
    std::array<std::int64_t, 3> firstFrameHeardAt_{};
    std::size_t taken_ = 0;
};

} // namespace zumbrel
