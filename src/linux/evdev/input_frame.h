#pragma once

#include <cstdint>
#include <vector>

namespace vortixa::evdev {

/// One kernel input event without its time stamp (type, code and value as in linux/input.h).
struct InputEvent {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

/// The events of one SYN_REPORT frame, the SYN_REPORT itself left out: a device reports them as one moment, and
/// they are written out again as one.
using Frame = std::vector<InputEvent>;

/// Identifies a physical device for as long as it is open (its /dev/input node's number).
using DeviceId = int;

}  // namespace vortixa::evdev
