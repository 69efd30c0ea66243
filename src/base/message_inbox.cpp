/*
 * Wakes a polling thread through an eventfd counter, while an atomic flag holds back system calls
 * for rings that find the bell already ringing.
 */
#include "base/message_inbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace zumbrel {

Doorbell::Doorbell() : descriptor_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Doorbell::~Doorbell() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

void Doorbell::ring() {
    // The exchange both tests and sets the flag, so of several threads ringing together only one
    // goes on to write.
    if (ringing_.exchange(true, std::memory_order_acq_rel) || descriptor_ < 0) {
        return;
    }
    const std::uint64_t one = 1;
    // Non-blocking: a counter that cannot take more already wakes its reader.
    [[maybe_unused]] const ssize_t written = ::write(descriptor_, &one, sizeof one);
}

void Doorbell::answer() {
    ringing_.store(false, std::memory_order_release);
    if (descriptor_ >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(descriptor_, &count, sizeof count);
    }
}

} // namespace zumbrel
