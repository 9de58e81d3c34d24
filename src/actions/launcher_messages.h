#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vortixa::actions {

/// "Launcher {command} failed with {status}": the message of every launcher failure.
std::string launcher_failure_message(std::string_view command, std::string_view status);

/// A command line as a POSIX shell would read it: words that need it in single quotes.
std::string render_command_line(const std::vector<std::string>& words);

}  // namespace vortixa::actions
