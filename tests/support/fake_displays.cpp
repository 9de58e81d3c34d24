/*
 * Answers display queries from a list the test fills, or with an error on request.
 */
#include "support/fake_displays.h"

namespace vortixa::testing {

Result<std::vector<DisplayInfo>> FakeDisplays::displays() {
    // The hook runs before the failure check, so failed queries reach it too.
    if (on_read)
        on_read();
    if (fail)
        return make_error("display query failed");
    return list;
}

void FakeDisplays::set_frames(const std::vector<Rect>& frames) {
    list.clear();
    for (const Rect& frame : frames)
        list.push_back({frame});
}

}  // namespace vortixa::testing
