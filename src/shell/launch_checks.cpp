/*
 * Answers two start-up questions from what /proc tells about the running process: whether its
 * executable lies in a refused place, and whether it was started with the autostart flag. For
 * each, a function over plain text decides and a parameterless one feeds it from /proc.
 */
#include "shell/launch_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace vortixa::shell {

bool is_temporary_bundle_path(std::string_view path) {
    const bool temporary =
        path.starts_with("/tmp/") || path.starts_with("/private/tmp/") || path.starts_with("/var/folders/");
    // Both parts are needed: a plain binary in "/tmp/" passes, as does a bundle under
    // "/Applications/".
    return temporary && path.find(".app/Contents/MacOS/") != std::string_view::npos;
}

std::optional<std::string> temporary_bundle_refusal(std::string_view path) {
    if (!is_temporary_bundle_path(path))
        return std::nullopt;
    return "Vortixa refuses to run from a temporary bundle path (" + std::string(path) +
           ") with the official bundle ID to prevent Launchpad database pollution. Please install to "
           "/Applications/Vortixa.app instead.\n";
}

void enforce_bundle_path_guard() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return;
    if (const auto refusal = temporary_bundle_refusal(executable.native())) {
        std::fputs(refusal->c_str(), stderr);
        std::fflush(stderr);
        std::exit(1);
    }
}

bool is_autostart_launch(std::span<const std::string> arguments) {
    return std::ranges::any_of(arguments, [](const std::string& argument) { return argument == "--autostart"; });
}

bool is_autostart_launch() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    size_t start = 0;
    // Each argument ends in a NUL, so "vortixa\0--autostart\0" (20 bytes) splits at 7 and 19;
    // start then becomes 20 and the loop ends without an extra empty argument. An unreadable file
    // gives no arguments, hence false.
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        arguments.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return is_autostart_launch(arguments);
}

}  // namespace vortixa::shell
