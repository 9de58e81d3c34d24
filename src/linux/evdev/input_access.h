#pragma once

#include <string>
#include <vector>

namespace vortixa::evdev {

/// Whether this process may read the input devices and create virtual ones, and if not, what is missing and the
/// command that gives it.
struct InputAccess {
    bool read_devices = false;  ///< some /dev/input/event* node opens for reading
    bool write_uinput = false;  ///< /dev/uinput opens for writing
    /// One sentence per missing right, each naming the node, the system's reason and the fixing command; empty
    /// when nothing is missing.
    std::vector<std::string> problems;

    bool granted() const { return read_devices && write_uinput; }
    /// The problems as one text (for standard error and the settings page).
    std::string message() const;
};

/// Checks now, by opening the nodes the way the input layer does. `rule_installed`: whether the package's udev
/// rule for /dev/uinput is in place (it changes which command fixes the node).
InputAccess check_input_access(const std::vector<std::string>& event_nodes, bool rule_installed);

/// Where the package installs its udev rule.
inline constexpr char kUinputRulePath[] = "/usr/lib/udev/rules.d/70-vortixa-uinput.rules";

/// The problem texts for a failed open of an event node and of /dev/uinput (errno values).
std::string input_devices_problem(const std::string& node, int error_number);
std::string uinput_problem(int error_number, bool rule_installed);
/// The problem text for one device that cannot be read while the input layer runs (`reason`: the failed open's
/// message, which names the node); `name` is the device's own, empty when unknown.
std::string unreadable_device_problem(const std::string& name, const std::string& reason);

}  // namespace vortixa::evdev
