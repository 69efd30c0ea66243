#pragma once

#include "link/link_session.h"
#include "music/midi_backend.h"
#include "shells/window/link_options.h"
#include "shells/window/tick_timing.h"
#include "time/tick_placement.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

namespace zumbrel {

class ZumbrelWindow;

// Places the window's ticks on the beat of a session shared over the network while the toy
// has joined one: each tick is heard on its beat (due earlier by the output's latency), the
// tempo follows the session's, a click on the tempo strip proposes its tempo to the session,
// and with start and stop shared the toy starts and stops with it. Nothing is built and
// nothing goes to the network before the first join.
//
// Lives on the GUI thread; the session's news comes on its own threads and is handed over to
// this one by queued calls.
class LinkTiming final : public QObject, public TickTiming, private LinkEvents {
    Q_OBJECT
public:
    // Places the window's ticks from now on and binds Ctrl+L; joins at once with options.join.
    LinkTiming(ZumbrelWindow& window, const MidiBackend& output, LinkOptions options);
    ~LinkTiming() override;

    void setJoined(bool joined);
    bool joined() const { return session_ && session_->joined(); }

    bool placesTicks() const override { return joined(); }
    std::optional<PlacedTick> firstTick(Clock::time_point now) override;
    std::optional<PlacedTick> tickAfter(const PlacedTick& previous, Clock::time_point now) override;
    void intervalChosen(std::chrono::milliseconds interval) override;
    void transportChanged(bool running, Clock::time_point at) override;

private:
    // On the session's threads.
    void peersChanged(std::size_t peers) override;
    void tempoChanged(double tempo) override;
    void playingChanged(bool playing) override;

    // On the GUI thread.
    void showPeers(std::size_t peers);
    void followTempo();
    void followPlaying();
    TickPlacement placement() const;
    PlacedTick handOut(const TickPlace& place);

    ZumbrelWindow& window_;
    const MidiBackend& output_;
    LinkOptions options_;
    std::unique_ptr<LinkSession> session_;
    std::optional<std::size_t> shownPeers_;
    bool waitingForBar_ = false;            // the balls started; their first tick waits for a bar
    std::optional<std::int64_t> handedOut_; // the tick the window waits to run
    std::optional<std::int64_t> lastRun_;   // the last tick run since the balls started
};

} // namespace zumbrel
