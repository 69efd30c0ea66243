#pragma once

#include "base/message_inbox.h"
#include "music/midi_backend.h"
#include "music/midi_out.h"
#include "session/osc_requests.h"
#include "session/session.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace zumbrel {

using OscInbox = MessageInbox<OscRequest, 1024>;

// Reads OSC packets off a UDP socket on a thread of its own and hands what each asks to the
// session's thread through an inbox; every packet is checked whole (liblo reads it, the
// request table checks its address and arguments) and one that is wrong is ignored, with one
// line on the log for each kind of fault, however many come.
class OscReceiver {
public:
    explicit OscReceiver(OscInbox& inbox, std::ostream& log);
    ~OscReceiver();
    OscReceiver(const OscReceiver&) = delete;
    OscReceiver& operator=(const OscReceiver&) = delete;

    // Binds the socket to `host` and `port` and starts reading; an error text, empty on
    // success.
    std::string listen(const std::string& host, int port);
    // Sends a packet from the listening socket (so that a reply comes from the port written
    // to); any thread.
    void sendTo(const std::string& host, int port, const void* data, std::size_t size) const;

    // One packet as it came from `host` (numeric) and `port`; the receiving thread, or a test.
    void handlePacket(void* data, std::size_t size, const char* host, int port);

    // Faults said so far, each kind once.
    enum class Said : std::uint8_t { malformed, bundle, count };

private:
    void run();
    void sayOnce(std::size_t kind, std::string_view what);

    OscInbox& inbox_;
    std::ostream& log_;
    int socket_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::array<std::atomic<bool>,
               static_cast<std::size_t>(OscFault::count) + static_cast<std::size_t>(Said::count)>
        said_{};
};

// OSC on the session's thread: applies what the receiver handed over through the session's
// door, a bounded number at a time and each bar once at its newest place; answers /state; and
// sends every subscriber each control's value when it changes and each note the voices play.
class OscInput final : public SessionInput {
public:
    static constexpr std::size_t requestsPerRun = 128;
    static constexpr std::size_t subscriberLimit = 8;

    OscInput(OscInbox& inbox, const OscReceiver& sender, VoiceChannels channels, std::ostream& log);

    void takeNews(Session& session) override;
    void stateChanged(const ZumbrelForm& form) override;
    // A message the voices sent, on the session's thread: a note-on goes to the subscribers.
    void messageSent(std::uint32_t message);

private:
    struct Subscriber {
        std::string host;
        int port = 0;
        bool operator==(const Subscriber&) const = default;
    };

    void handle(Session& session, const OscRequest& request);
    void sendValue(const Subscriber& to, const OscValue& value) const;
    void sendNote(const Subscriber& to, int voice, int note, int velocity) const;

    OscInbox& inbox_;
    const OscReceiver& sender_;
    VoiceChannels channels_;
    std::ostream& log_;
    std::vector<Subscriber> subscribers_;
    std::vector<OscValue> valuesSent_;
    std::vector<OscRequest> barsSet_;
    bool droppedSaid_ = false;
    bool tooManySaid_ = false;
};

// Passes every message on to the output, and tells the OSC input of each; the session's
// thread alone sends, so the input is told on it.
class NoteTap final : public MidiBackend {
public:
    explicit NoteTap(MidiBackend& output) : output_(output) {}
    void setListener(OscInput* listener) { listener_ = listener; }

    void openDefaultOutput() override { output_.openDefaultOutput(); }
    void sendShortMessage(std::uint32_t message) override;
    void setDueTime(std::optional<DueTime> due) override { output_.setDueTime(due); }
    void drain() override { output_.drain(); }
    void transportChanged(bool running, DueTime at) override {
        output_.transportChanged(running, at);
    }
    void tickDue(DueTime due, std::chrono::nanoseconds interval) override {
        output_.tickDue(due, interval);
    }
    std::optional<std::chrono::nanoseconds> outputLatency() const override {
        return output_.outputLatency();
    }
    std::optional<std::chrono::nanoseconds> portLatency() const override {
        return output_.portLatency();
    }
    std::chrono::nanoseconds renderedAhead() const override { return output_.renderedAhead(); }
    void keepToWallClock(bool keep) override { output_.keepToWallClock(keep); }

private:
    MidiBackend& output_;
    OscInput* listener_ = nullptr;
};

} // namespace zumbrel
