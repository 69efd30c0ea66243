#pragma once

#include "music/midi_backend.h"
#include "session/shared_beat.h"
#include "session/tick_timing.h"
#include "time/tick_placement.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>

namespace zumbrel {

class Session;

// How the toy plays in time with other programs over the network.
struct LinkOptions {
    bool join = false;      // join the shared session at the start
    bool startStop = false; // Start and Stop follow the session's and set it
    int ticksPerBeat = 4;   // how many of the toy's ticks make a beat
};

// Places the session's ticks on a beat shared over the network while the toy has joined it:
// each tick is heard on its beat (due earlier by the output's latency, and met by the output on
// the wall clock, which the other machines share, while joined), the tempo follows the
// shared one, a click on the tempo strip proposes its tempo to the others, and with start and
// stop shared the toy starts and stops with them. Nothing is built and nothing goes to the
// network before the first join; each join builds a shared beat afresh with `makeBeat`.
//
// Lives on the session's thread; the shared beat's news comes on its own threads, is kept in
// atomics and taken when the session, asked to wake up, runs.
class LinkTiming final : public TickTiming, private SharedBeatEvents {
public:
    // Places the session's ticks from now on (the session outlives this); joins at once with
    // options.join. Lines for the player go to `messages`.
    LinkTiming(Session& session, MidiBackend& output, LinkOptions options, SharedBeatMaker makeBeat,
               std::ostream& messages);
    ~LinkTiming() override;

    void setJoined(bool joined);
    bool joined() const { return beat_ && beat_->joined(); }

    bool placesTicks() const override { return joined(); }
    std::optional<PlacedTick> firstTick(Clock::time_point now) override;
    std::optional<PlacedTick> tickAfter(const PlacedTick& previous, Clock::time_point now) override;
    void intervalChosen(std::chrono::milliseconds interval) override;
    void transportChanged(bool running, Clock::time_point at) override;
    void takeNews(Clock::time_point now) override;

private:
    // On the shared beat's threads.
    void peersChanged(std::size_t peers) override;
    void tempoChanged(double tempo) override;
    void playingChanged(bool playing) override;

    // On the session's thread.
    void say(const std::string& line);
    void showPeers(std::size_t peers);
    void followTempo();
    void followPlaying();
    TickPlacement placement() const;
    PlacedTick handOut(const TickPlace& place);

    Session& session_;
    MidiBackend& output_;
    LinkOptions options_;
    SharedBeatMaker makeBeat_;
    std::ostream& messages_;
    std::unique_ptr<SharedBeat> beat_;
    std::optional<std::size_t> shownPeers_;
    bool waitingForBar_ = false;            // the balls started; their first tick waits for a bar
    std::optional<std::int64_t> handedOut_; // the tick the session waits to run
    std::optional<std::int64_t> lastRun_;   // the last tick run since the balls started
    bool regrid_ = false;                   // a tempo was chosen: the next tick on the new grid
    // News from the shared beat's threads, until the session's thread takes it.
    std::atomic<std::size_t> peers_{0};
    std::atomic<bool> peersNews_{false};
    std::atomic<bool> tempoNews_{false};
    std::atomic<bool> playingNews_{false};
};

} // namespace zumbrel
