/*
 * Reads the labels of a running program's tray menu by asking for the menu over D-Bus.
 * tray_menu_labels takes the bus address from the process's own environment, runs gdbus against
 * that bus and picks the labels out of the printed reply. With no bus address or no matching
 * output the list is empty.
 */
#include "harness/tray_menu.h"

#include "harness/environment.h"

#include <array>
#include <cstdio>
#include <regex>
#include <sstream>

namespace vortixa::integration {
namespace {

constexpr const char* kAppId = "app.vortixa.Vortixa";
constexpr const char* kMenuPath = "/org/ayatana/NotificationItem/main_tray/Menu";

// Inside single quotes the shell treats everything literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string command_output(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 4096> buffer{};
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), n);
    ::pclose(pipe);
    return output;
}

}  // namespace

std::string session_bus_of(pid_t pid) {
    const std::string environ = read_file("/proc/" + std::to_string(pid) + "/environ");
    std::istringstream entries(environ);
    const std::string name = "DBUS_SESSION_BUS_ADDRESS=";
    // Entries in environ end with a zero byte rather than a newline.
    for (std::string entry; std::getline(entries, entry, '\0');) {
        // The name includes the equals sign, so a longer variable name with the same beginning
        // does not match.
        if (entry.rfind(name, 0) == 0)
            return entry.substr(name.size());
    }
    return {};
}

std::vector<std::string> tray_menu_labels(pid_t pid) {
    const std::string bus = session_bus_of(pid);
    if (bus.empty())
        return {};
    // Parent 0 is the menu's root, depth -1 asks for all levels, and only the label property is
    // requested.
    const std::string layout = command_output("DBUS_SESSION_BUS_ADDRESS=" + shell_quote(bus) +
                                              " gdbus call --session --dest " + kAppId + " --object-path " + kMenuPath +
                                              " --method com.canonical.dbusmenu.GetLayout 0 'int32 -1' \"['label']\"");
    // Each item prints as (id, {'label': <'text'>}, @av []); gdbus keeps printable UTF-8 as it is.
    static const std::regex item(R"(\(\d+, \{'label': <'([^']*)'>\}, @av \[\]\))");
    std::vector<std::string> labels;
    // The pattern needs a label and an empty child list, so separators without a label and items
    // with a submenu are left out.
    for (auto it = std::sregex_iterator(layout.begin(), layout.end(), item); it != std::sregex_iterator(); ++it)
        labels.push_back((*it)[1]);
    return labels;
}

}  // namespace vortixa::integration
