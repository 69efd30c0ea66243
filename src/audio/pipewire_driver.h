#pragma once

#include "audio/audio_driver.h"
#include "audio/graph_clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;
struct spa_io_position;

namespace zumbrel {

// The program's own playback stream on a PipeWire server: float32 stereo at 48 kHz, one
// block a graph cycle, rendered on the stream's data thread. The stream's own thread loop runs
// the connection; the serving thread starts it, asks real-time scheduling for the data thread
// once its first cycle has named it (PipeWire's client library gives it none of its own, and
// a data thread that wakes late misses the graph's cycle), waits and tears it down.
// Each block is stamped with its cycle's start on the graph clock (GraphClock), taken exactly
// as JACK's cycles are; the quantum may change while it plays and the period follows it. A
// server that is not there, or that goes away, ends serve(); a stream that ends before its
// first cycle (a server still starting, or on its way out) counts as no server, so that it is
// tried again without a word. No server is ever started.
class PipeWireDriver final : public AudioDriver {
public:
    PipeWireDriver();
    ~PipeWireDriver() override;
    PipeWireDriver(const PipeWireDriver&) = delete;
    PipeWireDriver& operator=(const PipeWireDriver&) = delete;

    Ended serve(Client& client) override;
    void stop() override;
    const char* serverName() const override { return "the PipeWire server"; }
    bool rendersOnServingThread() const override { return false; }
    DriverTiming timing() const override;
    std::uint64_t underruns() const override { return missedBuffers_.load(); }
    bool rendersInRealtime() const override { return realtime_.load(); }

    // The loop thread's callbacks, public only for the C callback tables.
    void streamStateChanged(int state);
    void coreError(std::uint32_t id, int result);
    void ioChanged(std::uint32_t id, void* area, std::uint32_t size);
    // The data thread, once a cycle.
    void process();

private:
    bool connect(Client& client);
    void waitForTheEnd();
    void closeAll();
    void ended();

    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    // Listener hooks (spa_hook), kept opaque to spare every includer PipeWire's headers.
    struct Hooks;
    std::unique_ptr<Hooks> hooks_;
    Client* client_ = nullptr;

    // Data thread.
    GraphClock clock_;
    std::vector<float> left_;
    std::vector<float> right_;
    std::atomic<spa_io_position*> position_{nullptr};
    std::uint64_t cycleTicks_ = 0; // the cycle of the last block
    std::int64_t cycleFrames_ = 0; // rendered in it so far
    bool threadNamed_ = false;
    std::atomic<pid_t> dataThread_{0};
    std::atomic<bool> realtime_{false};

    std::atomic<int> period_{256};
    std::atomic<int> outputLatency_{0};
    std::atomic<std::uint64_t> cycles_{0};
    std::atomic<std::uint64_t> missedBuffers_{0};

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool gone_ = false;
};

} // namespace zumbrel
