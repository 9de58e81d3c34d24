#pragma once

#include "common/display.h"

#include <map>
#include <string>

namespace vortixa::linux_backend {

/// The display list from the X server's RandR monitors (which include virtual monitors GDK leaves out), else from
/// the default GdkDisplay's monitors, in logical geometry (the physical frame divided by the scale factor), and the
/// pointer from the default seat. Main thread only. Every call asks again, so a display that disappears simply
/// drops out of the next query.
class X11Displays final : public DisplayQuery {
public:
    Result<std::vector<DisplayInfo>> displays() override;
    std::optional<Point> pointer_location() override;

private:
    std::map<unsigned long, std::string> m_monitor_names;  ///< RandR monitor name atoms already asked for
};

}  // namespace vortixa::linux_backend
