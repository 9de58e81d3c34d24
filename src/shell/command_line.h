#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>

namespace vortixa::shell {

/// The exit status of a command line that could not be understood.
inline constexpr int kUsageExitStatus = 2;

/// Answers the command line of `vortixa` (the arguments after the program name) where it ends the program before
/// anything starts, reading the arguments from the left: "--help" (or "-h") prints the usage and "--version" prints
/// "vortixa 1.0.0", both to `out` with status 0; an argument other than these, "--autostart", "--show" and
/// "--quit" prints what is wrong and the usage to `err` with status 2. Nothing means the program runs. Needs no
/// display and no session bus.
std::optional<int> answer_command_line(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

/// What a launch asks of the Vortixa that is already running, or of the one it starts.
enum class InstanceRequest {
    Open,  ///< no request: start, or bring the running one's settings window forward
    Show,  ///< "--show": the same, said outright
    Quit,  ///< "--quit": end the running one; nothing starts
};

/// The request of a command line `answer_command_line` let through: "--quit" wins over "--show" wherever it stands.
InstanceRequest instance_request(std::span<const std::string> arguments);

}  // namespace vortixa::shell
