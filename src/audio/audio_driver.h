#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zumbrel {

// A driver's MIDI output port, for the length of one block.
class MidiPortBlock {
public:
    virtual ~MidiPortBlock() = default;
    // Writes one message at `offset` frames into the block; offsets never decrease. False when
    // the port has no room left in this block.
    virtual bool write(int offset, const std::uint8_t* bytes, std::size_t size) = 0;
};

// How a driver's time stamps are to be read, and what its buffers add.
struct DriverTiming {
    int sampleRate = 48000;
    int periodFrames = 256;
    // How far ahead of a block's stamp its render call may come: a message must be posted at
    // least this long before its due time to land on its frame (a period for the call to come
    // round, plus what the driver buffers beyond its stamps).
    int leadFrames = 256;
    // From a stamp to the listener, for a driver whose stamps are not the time the frame is
    // heard (JACK stamps the cycle; its playback ports report the rest).
    int outputLatencyFrames = 0;
    // How far the stamps wander: a noisy clock is followed slowly and re-locked only after
    // it has disagreed for a while; a smoothed one at once.
    int relockFrames = 256;
    int relockAfterFrames = 1024;
    // The stamps are the server's own smoothed estimate of each block's time (JACK's cycle
    // times): the time line takes each one exactly, as the server's other clients do.
    bool exactStamps = false;

    bool operator==(const DriverTiming&) const = default;
};

// One block that a driver asks its client to fill.
struct AudioBlock {
    float* left = nullptr;
    float* right = nullptr;
    int frames = 0;
    // The steady-clock time the driver gives the block's first frame (see DriverTiming), and
    // whether the driver trusts it (not just after an underrun, when reports waver).
    std::int64_t stampNanos = 0;
    // With exact stamps: the time of the frame after the block, when the server gives it.
    std::optional<std::int64_t> endStampNanos{};
    // How much earlier than its stamp the block is rendered: a server whose estimate of its
    // cycles has fallen behind them (after a stall) runs a cycle before the time it gives it,
    // and a message sent for that cycle must come that much earlier.
    std::int64_t renderedEarlyNanos = 0;
    // The driver's MIDI output port, if it has one.
    MidiPortBlock* midi = nullptr;
    // The driver's timing as this block is rendered.
    DriverTiming timing;
    // Frames by which the driver has just delayed what it plays from this block on (a longer
    // buffer): the time line moves that much later at once.
    int delayAddedFrames = 0;
    bool stampTrusted = true;
    // Filled by the client: frames at the block's end that were silence with nothing played,
    // so that a driver changes its buffer only in a pause.
    int quietFrames = 0;
    // Filled by the client: the time its own time line gives the block's first frame, for a
    // driver that times what comes in on the same line as what goes out.
    std::optional<std::int64_t> timelineNanos{};
};

// A sound server the live output plays through: it only moves frames and reports time and
// latency. Everything else (the synthesiser, due times, loading, draining) is the output's.
class AudioDriver {
public:
    // What the driver calls back, on its threads.
    class Client {
    public:
        virtual ~Client() = default;
        // The serving thread, once the server has been reached, before the first block.
        virtual void serverReached() = 0;
        // The serving thread, every few milliseconds while it waits for the server.
        virtual void waiting() = 0;
        // The render thread (the serving thread, or the server's own thread).
        virtual void renderBlock(AudioBlock& block) = 0;
    };

    enum class Ended {
        noServer,   // the server could not be reached
        serverGone, // it was reached and has gone since
        stopped,    // stop() was called
    };

    virtual ~AudioDriver() = default;

    // Reaches the server and plays until it goes away or stop() is called, blocking the
    // calling (serving) thread all along.
    virtual Ended serve(Client& client) = 0;
    // Any thread: makes serve() return soon.
    virtual void stop() = 0;

    // What the server is called in messages ("the sound server", "the JACK server").
    virtual const char* serverName() const = 0;
    // Whether blocks are rendered on the serving thread, which then deserves real-time
    // scheduling; a server with threads of its own gives them that itself.
    virtual bool rendersOnServingThread() const = 0;
    // Whether the driver has itself given the thread that renders real-time scheduling.
    virtual bool rendersInRealtime() const { return false; }
    // Whether the driver has a MIDI output port.
    virtual bool hasMidiPort() const { return false; }

    // Any thread, while serving.
    virtual DriverTiming timing() const = 0;
    virtual std::uint64_t underruns() const { return 0; }

    // Any thread: see MidiBackend::keepToWallClock. A server without a clock of its own (one
    // whose blocks are timed on the steady clock already) has nothing to choose.
    virtual void keepToWallClock(bool /*keep*/) {}
};

} // namespace zumbrel
