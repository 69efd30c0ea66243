/*
 * Finds the place of the autosave file and writes scene texts to it from a background thread.
 * writeLater leaves a text in a one-place slot and wakes the thread; writeNow does the write on
 * the caller's thread. mutex_ guards the slot and the stop flag, while writing_ is held during a
 * write.
 */
#include "scene/autosave.h"

#include "base/replacing_file.h"

#include <cstdio>
#include <cstdlib>

namespace zumbrel {

std::filesystem::path autosaveFile() {
    std::filesystem::path state;
    // An empty or relative value is not an absolute path and falls through to HOME.
    if (const char* stateHome = std::getenv("XDG_STATE_HOME");
        stateHome != nullptr && std::filesystem::path(stateHome).is_absolute()) {
        state = stateHome;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        state = std::filesystem::path(home) / ".local" / "state";
    } else {
        return {};
    }
    return state / "zumbrel" / "autosave.zumbrel";
}

// thread_ is the last member declared, so the mutexes and the slot exist before run() touches
// them.
AutosaveWriter::AutosaveWriter(std::filesystem::path file)
    : file_(std::move(file)), thread_([this] { run(); }) {}

AutosaveWriter::~AutosaveWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void AutosaveWriter::writeLater(std::string contents) {
    {
        const std::lock_guard lock(mutex_);
        // A text still waiting is overwritten, so the slot never grows into a queue.
        pending_ = std::move(contents);
    }
    wake_.notify_one();
}

std::string AutosaveWriter::writeNow(const std::string& contents) {
    {
        // What waited is older than this.
        const std::lock_guard lock(mutex_);
        pending_.reset();
    }
    return write(contents);
}

void AutosaveWriter::run() {
    for (;;) {
        std::string contents;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return pending_.has_value() || stopping_; });
            // Tested before stopping_ has any say: a text waiting at shutdown is written first,
            // and the next pass ends the loop.
            if (!pending_) {
                return;
            }
            contents = std::move(*pending_);
            pending_.reset();
        }
        // mutex_ is released by now, so writeLater does not wait for the disk.
        write(contents);
    }
}

std::string AutosaveWriter::write(const std::string& contents) {
    // Also covers lastError_, which report() reads and changes on either thread.
    const std::lock_guard lock(writing_);
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    std::string problem;
    if (error) {
        problem = "cannot create '" + file_.parent_path().string() + "': " + error.message();
    } else {
        ReplacingFile replacing(file_.string());
        problem = replacing.open();
        if (problem.empty()) {
            problem = replacing.commit(contents);
        }
    }
    report(problem);
    return problem;
}

void AutosaveWriter::report(const std::string& error) {
    // Compared with the last reported reason only, and a successful write does not clear it.
    if (error.empty() || error == lastError_) {
        return;
    }
    lastError_ = error;
    std::fprintf(stderr, "zumbrel: the autosave cannot be written: %s\n", error.c_str());
}

} // namespace zumbrel
