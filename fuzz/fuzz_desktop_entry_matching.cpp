// Matches arbitrary window identities against arbitrary desktop entries. Every string of a window comes from
// whichever X client owns it (WM_CLASS, _GTK_APPLICATION_ID), so any bytes must match or miss without crashing,
// and a match must name one of the given entries.
//
// Input: lines. The first four are the window's application id, WM_CLASS instance, WM_CLASS name and executable
// (a line starting with NUL is absent); then every four lines are one entry's path, id, StartupWMClass and Exec
// program.

#include "platform/desktop_entry_matching.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vortixa::platform;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    while (!input.empty()) {
        const auto end = input.find('\n');
        lines.emplace_back(input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    auto field = [&](std::size_t index) -> std::optional<std::string> {
        if (index >= lines.size() || (!lines[index].empty() && lines[index][0] == '\0'))
            return std::nullopt;
        return lines[index];
    };

    const WindowIdentity window{field(0), field(1), field(2), field(3)};
    std::vector<DesktopEntrySummary> entries;
    for (std::size_t first = 4; first + 3 < lines.size(); first += 4)
        entries.push_back(DesktopEntrySummary{lines[first], lines[first + 1], lines[first + 2], lines[first + 3]});

    const auto matched = match_desktop_entry(window, entries);
    if (matched) {
        bool known = false;
        for (const auto& entry : entries)
            known = known || entry.path == *matched;
        if (!known)
            std::abort();
    }
    return 0;
}
