#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zumbrel {

// Where the scene is kept for "--resume": $XDG_STATE_HOME/zumbrel/autosave.zumbrel, with
// ~/.local/state in place of an unset or relative $XDG_STATE_HOME; empty without a home.
std::filesystem::path autosaveFile();

// Writes scene texts to the autosave file on a thread of its own, so that the window never
// waits on the disk; of several texts handed over meanwhile, the latest is written. Each
// write goes through a temporary file beside the target. A failure is reported on standard
// error, once for each different reason.
class AutosaveWriter {
public:
    explicit AutosaveWriter(std::filesystem::path file);
    // Finishes the write under way and the one waiting, if any.
    ~AutosaveWriter();
    AutosaveWriter(const AutosaveWriter&) = delete;
    AutosaveWriter& operator=(const AutosaveWriter&) = delete;

    void writeLater(std::string contents);
    // Writes at once and returns when done (the ending of a session); an error text.
    std::string writeNow(const std::string& contents);

    const std::filesystem::path& file() const { return file_; }

private:
    void run();
    std::string write(const std::string& contents);
    void report(const std::string& error);

    std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::string> pending_;
    bool stopping_ = false;
    std::string lastError_;
    std::mutex writing_; // one write at a time, whichever thread makes it
    std::thread thread_;
};

} // namespace zumbrel
