/*
 * Keeps the login entry on disk in step with the user's choice. for_current_user resolves the
 * running executable and the entry's path; set_enabled then writes or removes the file, and
 * is_enabled reads it back, so the on/off state lives in the file and is not cached. The text
 * comes from entry_text, which passes the executable's path through quote_exec_argument. Failures
 * travel as Result values, except in normalize, which drops them.
 */
#include "linux/app/autostart_entry.h"

#include <glib.h>

#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace vortixa::linux_app {

// Escapes in one pass while noting whether quotes are needed. A '%' is doubled but does not ask
// for quotes: /opt/a%b becomes /opt/a%%b, while /opt/My App is wrapped in double quotes. An empty
// argument becomes a bare pair of quotes, as it would otherwise vanish from the command line.
std::string quote_exec_argument(const std::string& argument) {
    std::string escaped;
    bool needs_quotes = argument.empty();
    for (char c : argument) {
        if (c == '%') {
            escaped += "%%";
            continue;
        }
        if (std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos)
            needs_quotes = true;
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return needs_quotes ? "\"" + escaped + "\"" : escaped;
}

std::filesystem::path executable_to_start(const std::filesystem::path& running_executable) {
    constexpr std::string_view kReplaced = " (deleted)";
    const std::string& text = running_executable.native();
    if (text.ends_with(kReplaced))
        return text.substr(0, text.size() - kReplaced.size());
    return running_executable;
}

Result<AutostartEntry> AutostartEntry::for_current_user(const std::string& app_id) {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return make_error("Could not resolve the Vortixa executable: " + error.message());
    const std::filesystem::path folder = std::filesystem::path(g_get_user_config_dir()) / "autostart";
    return AutostartEntry(folder / (app_id + ".desktop"), executable_to_start(executable));
}

std::string AutostartEntry::entry_text() const {
    std::string text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Vortixa\n";
    text += "Comment=A cross-platform mouse gesture command launcher.\n";
    text += "Exec=" + quote_exec_argument(m_executable.string()) + " --autostart\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

Result<bool> AutostartEntry::is_enabled() const {
    std::error_code error;
    // A missing file gives false with no error set, so only a failed lookup, such as a folder that
    // may not be searched, becomes an error.
    if (!std::filesystem::exists(m_entry_path, error))
        return error ? Result<bool>(make_error("Could not read " + m_entry_path.string() + ": " + error.message()))
                     : Result<bool>(false);
    std::ifstream file(m_entry_path);
    if (!file)
        return make_error("Could not read " + m_entry_path.string());
    std::string line;
    while (std::getline(file, line)) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

Result<void> AutostartEntry::set_enabled(bool enabled) const {
    std::error_code error;
    if (!enabled) {
        std::filesystem::remove(m_entry_path, error);
        if (error)
            return make_error("Could not remove " + m_entry_path.string() + ": " + error.message());
        return {};
    }
    std::filesystem::create_directories(m_entry_path.parent_path(), error);
    if (error)
        return make_error("Could not create " + m_entry_path.parent_path().string() + ": " + error.message());
    const std::string text = entry_text();
    // Must start as null, as GLib requires of an error out-parameter. The message is copied before
    // g_clear_error frees it.
    GError* raw = nullptr;
    if (!g_file_set_contents(m_entry_path.c_str(), text.data(), static_cast<gssize>(text.size()), &raw)) {
        std::string message = raw ? raw->message : "unknown error";
        g_clear_error(&raw);
        return make_error("Could not write " + m_entry_path.string() + ": " + message);
    }
    return {};
}

void AutostartEntry::normalize() const {
    auto enabled = is_enabled();
    // A read error counts as not enabled, so a switched-off entry is never turned back on here.
    // The rewrite replaces the whole file with entry_text.
    if (enabled && *enabled)
        (void)set_enabled(true);
}

}  // namespace vortixa::linux_app
