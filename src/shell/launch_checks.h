#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vortixa::shell {

/// True for an executable inside an application bundle in a temporary folder ("/tmp/", "/private/tmp/",
/// "/var/folders/" followed somewhere by ".app/Contents/MacOS/"): such a copy must not run with the official
/// identity.
bool is_temporary_bundle_path(std::string_view executable_path);

/// The refusal written to standard error for `executable_path`, or none when it may run.
std::optional<std::string> temporary_bundle_refusal(std::string_view executable_path);

/// Runs the bundle-path guard for this process: when the executable is a temporary bundle copy, writes the
/// refusal to standard error and exits with status 1. An unreadable executable path skips the guard.
void enforce_bundle_path_guard();

/// True when any argument is exactly "--autostart" (the flag the login entry starts the program with).
bool is_autostart_launch(std::span<const std::string> arguments);

/// `is_autostart_launch` over this process's own command line.
bool is_autostart_launch();

}  // namespace vortixa::shell
