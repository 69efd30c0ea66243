#pragma once

#include "music/midi_backend.h"
#include "session/tick_timing.h"
#include "time/clock_follower.h"
#include "time/clock_inbox.h"

#include <cstdint>
#include <optional>
#include <ostream>

namespace zumbrel {

class Session;

// The toy's ticks on a MIDI clock that comes in on the JACK port midi_in: the inbox is read on
// the session's thread every few milliseconds (and whenever the session asks for a tick), its
// messages feed a ClockFollower, Start, Continue and Stop start and stop the balls as the
// Start/Stop button does, and each tick is placed so that its notes go out on the MIDI port at
// the frame of its clock. While following, the tempo strip does not change the timing.
//
// When the clocks stop coming while the balls move, they stop after half a second and a line
// on stderr says why.
class ClockFollowing final : public TickTiming {
public:
    // How often the inbox is read: often enough that Start, Stop and a cut are answered within
    // a few milliseconds; the ticks themselves ask on their own when they need to.
    static constexpr std::chrono::milliseconds readEvery{4};

    // `output` tells how far ahead of the port a tick is due. With `saysNoServer`, a sound
    // server other than JACK may play instead: that no clock can be followed then is said once,
    // and the session's own timer ticks.
    ClockFollowing(ClockInbox& inbox, const MidiBackend& output, int ticksPerBeat,
                   bool saysNoServer, std::ostream& messages);
    ~ClockFollowing() override;
    ClockFollowing(const ClockFollowing&) = delete;
    ClockFollowing& operator=(const ClockFollowing&) = delete;

    // Places the session's ticks from now on, until this ends; the session outlives it.
    void attach(Session& session);

    bool placesTicks() const override { return !noServer_; }
    std::optional<PlacedTick> firstTick(Clock::time_point now) override;
    std::optional<PlacedTick> tickAfter(const PlacedTick& previous, Clock::time_point now) override;
    void transportChanged(bool running, Clock::time_point at) override;
    // Handles what the inbox holds and whether the clocks still come.
    void takeNews(Clock::time_point now) override;
    std::optional<std::chrono::nanoseconds> newsInterval() const override { return readEvery; }

    const ClockFollower& follower() const { return follower_; }

private:
    void hear(const HeardClockMessage& message);
    void notePort();
    // Places `tick` (nothing: none yet), never on or before the last tick placed.
    std::optional<PlacedTick> place(std::optional<FollowedTick> tick);
    PlacedTick placed(const FollowedTick& tick) const;
    std::chrono::nanoseconds lead() const;

    ClockInbox& inbox_;
    const MidiBackend& output_;
    std::ostream& messages_;
    ClockFollower follower_;
    Session* session_ = nullptr;
    bool saysNoServer_;
    bool noServer_ = false;
    bool saidNoServer_ = false;
    bool takingNews_ = false;
    std::optional<FollowedTick> lastTick_; // the last tick placed
    bool startedAfresh_ = false;           // a Start was heard since tickAfter was asked
};

} // namespace zumbrel
