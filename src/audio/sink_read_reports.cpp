/*
 * Reduces each report to when frame 0 was heard, keeps the last three in a ring and dates other
 * frames from them.
 */
#include "audio/sink_read_reports.h"

#include "time/steady_time.h"

#include <algorithm>

namespace zumbrel {

void SinkReadReports::take(std::int64_t reportedNanos, std::int64_t framesRead,
                           std::int64_t sinkLatencyNanos) {
    firstFrameHeardAt_[taken_++ % firstFrameHeardAt_.size()] =
        reportedNanos + sinkLatencyNanos - nanosOfFrames(framesRead, sampleRate_);
}

std::int64_t SinkReadReports::firstFrameHeardAt() const {
    // clear() resets only the count, so slots not yet refilled may hold old times.
    if (taken_ == 1) {
        return firstFrameHeardAt_[0];
    }
    if (taken_ == 2) {
        // Of two, the one that came late is the later.
        return std::min(firstFrameHeardAt_[0], firstFrameHeardAt_[1]);
    }
    // Reordered in a copy, because take() overwrites the oldest slot by position; 100, 107, 100
    // gives 100.
    std::array<std::int64_t, 3> last = firstFrameHeardAt_;
    std::nth_element(last.begin(), last.begin() + 1, last.end());
    return last[1];
}

std::int64_t SinkReadReports::heardAt(std::int64_t frame) const {
    return firstFrameHeardAt() + nanosOfFrames(frame, sampleRate_);
}

} // namespace zumbrel
