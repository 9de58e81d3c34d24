#pragma once

#include "overlay/overlay_services.h"

namespace vortixa::linux_backend {

/// The display list from the X server's RandR monitors (which include virtual monitors GDK leaves out), else from
/// the default GdkDisplay's monitors, in logical geometry (the physical frame divided by the scale factor), and the
/// pointer from the default seat. Main thread only. Every call asks again, so a display that disappears simply
/// drops out of the next query.
class X11Displays final : public overlay::DisplayService {
public:
    Result<std::vector<Rect>> displays() override;
    Result<std::optional<Rect>> primary_display() override;
    std::optional<gesture::GesturePoint> pointer_location() override;
};

}  // namespace vortixa::linux_backend
