#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vortixa::evdev {

/// The modifier keys the keyboards hold, published by the forwarding thread for the shortcut keyboard. Any thread.
class HeldModifiers {
public:
    void publish(std::vector<std::uint16_t> held);
    std::vector<std::uint16_t> now() const;
    /// Waits until none of the held modifier keys is outside `wanted`, or `limit` has passed; returns the ones
    /// still held beyond `wanted`.
    std::vector<std::uint16_t> wait_for_release(const std::vector<std::uint16_t>& wanted,
                                                std::chrono::milliseconds limit) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::uint16_t> m_held;
};

}  // namespace vortixa::evdev
