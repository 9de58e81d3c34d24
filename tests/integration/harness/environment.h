#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::integration {

/// Sets environment variables of the test process and restores their previous values (or absence) when it goes
/// out of scope.
class EnvGuard {
public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard();

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);

private:
    void remember(const std::string& name);

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

/// A fresh directory under the system's temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "vortixa-it");
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

/// A temporary home: HOME, XDG_CONFIG_HOME (home/.config), XDG_DATA_HOME (home/.local/share) and XDG_CACHE_HOME
/// are created inside one TempDir. `environment()` lists the variables for a child process.
class TempHome {
public:
    TempHome();

    const std::filesystem::path& home() const { return m_dir.path(); }
    std::filesystem::path config_home() const { return home() / ".config"; }
    std::filesystem::path data_home() const { return home() / ".local" / "share"; }
    /// The folder that holds config.json, debug.log and recognition.jsonl.
    std::filesystem::path vortixa_dir() const { return config_home() / "Vortixa"; }
    std::vector<std::pair<std::string, std::string>> environment() const;

private:
    TempDir m_dir;
};

/// Reads a whole file; an empty text when it does not exist.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);
std::vector<std::string> read_lines(const std::filesystem::path& path);
std::vector<std::string> split_lines(const std::string& text);

}  // namespace vortixa::integration
