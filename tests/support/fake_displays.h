#pragma once

#include "common/display.h"

#include <functional>
#include <optional>
#include <vector>

namespace vortixa::testing {

/// The desktop's displays and pointer as a test sets them. Like the real query it is asked on one thread at a
/// time (the test's main thread); a test changes it only while nothing asks.
struct FakeDisplays final : DisplayQuery {
    Result<std::vector<DisplayInfo>> displays() override;
    std::optional<Point> pointer_location() override { return pointer; }

    /// Displays with these frames at scale 1, none primary and without names.
    void set_frames(const std::vector<Rect>& frames);

    std::vector<DisplayInfo> list;
    std::optional<Point> pointer;
    bool fail = false;              ///< `displays()` answers "display query failed"
    std::function<void()> on_read;  ///< runs at every `displays()`, for a test's log of calls
};

}  // namespace vortixa::testing
