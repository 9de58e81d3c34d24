#pragma once

#include "common/result.h"

#include <filesystem>
#include <string>

namespace vortixa::linux_app {

/// The login item: the XDG autostart entry "$XDG_CONFIG_HOME/autostart/{app id}.desktop" (default
/// "~/.config/autostart"), whose Exec line starts this executable with the single argument "--autostart".
/// Every operation touches the disk: call it off the main thread.
class AutostartEntry {
public:
    /// `executable` is the absolute path the entry starts.
    AutostartEntry(std::filesystem::path entry_path, std::filesystem::path executable)
        : m_entry_path(std::move(entry_path)), m_executable(std::move(executable)) {}

    /// The entry for this user and this program (the running executable, read from /proc/self/exe).
    static Result<AutostartEntry> for_current_user(const std::string& app_id);

    /// True when the entry exists and is not switched off with "Hidden=true" or "X-GNOME-Autostart-enabled=false".
    Result<bool> is_enabled() const;
    /// Writes the entry (replacing it atomically) or removes it. Removing a missing entry succeeds.
    Result<void> set_enabled(bool enabled) const;
    /// If the entry is enabled, writes it again so it names the current executable; otherwise does nothing.
    void normalize() const;

    /// The entry's text.
    std::string entry_text() const;
    const std::filesystem::path& path() const { return m_entry_path; }

private:
    std::filesystem::path m_entry_path;
    std::filesystem::path m_executable;
};

/// The program a login entry starts for the running executable (the target of /proc/self/exe): the installed
/// binary when it runs installed, the build's when it runs from a build tree. A file replaced while the program
/// runs (a rebuild, a package upgrade) reads as "{path} (deleted)"; the entry names the file now at {path}.
std::filesystem::path executable_to_start(const std::filesystem::path& running_executable);

/// Quotes one Exec argument as the desktop entry format asks: arguments with reserved characters are put in
/// double quotes with '"', '`', '$' and '\' escaped; '%' is doubled.
std::string quote_exec_argument(const std::string& argument);

}  // namespace vortixa::linux_app
