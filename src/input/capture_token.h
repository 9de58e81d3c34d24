#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace vortixa::input {

/// The process-wide count of stroke starts and cancels, owned by the capture dispatcher and read by result-panel
/// jobs on the main thread.
using CaptureCounter = std::atomic<std::uint64_t>;

/// Identifies one finished gesture stroke, so that a result panel that arrives after a newer stroke has started
/// is dropped instead of covering it.
struct CaptureToken {
    std::shared_ptr<CaptureCounter> counter;
    std::uint64_t capture_number = 0;  ///< the counter's value when the stroke was handed to recognition

    /// True while no stroke has started or been cancelled since this one was handed over. Any thread.
    bool is_current() const { return counter && counter->load() == capture_number; }
};

}  // namespace vortixa::input
