/*
 * Gives tests a file system and environment of their own and helpers to read and write text files.
 * EnvGuard notes a variable's old value before each change and its destructor undoes the changes,
 * while TempHome builds its folder tree inside a TempDir, which deletes it. Reading goes from
 * read_lines through read_file to split_lines, so a missing file ends up as an empty list.
 */
#include "harness/environment.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vortixa::integration {

EnvGuard::~EnvGuard() {
    // Undoing in reverse order lets the oldest saved value win: if a variable goes from "a" to "b"
    // to "c", the list holds "a" and "b", and restoring "b" then "a" ends at "a".
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
}

void EnvGuard::remember(const std::string& name) {
    const char* old = std::getenv(name.c_str());
    // The value is copied because a later setenv may invalidate the pointer that getenv returned.
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

void EnvGuard::set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void EnvGuard::unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
}

TempDir::TempDir(const std::string& prefix) {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string and
    // holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

TempHome::TempHome() : m_dir("vortixa-home") {
    std::filesystem::create_directories(config_home());
    std::filesystem::create_directories(data_home() / "applications");
    std::filesystem::create_directories(home() / ".cache");
}

std::vector<std::pair<std::string, std::string>> TempHome::environment() const {
    return {{"HOME", home().string()},
            {"XDG_CONFIG_HOME", config_home().string()},
            {"XDG_DATA_HOME", data_home().string()},
            {"XDG_CACHE_HOME", (home() / ".cache").string()}};
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("could not write " + path.string());
}

std::vector<std::string> read_lines(const std::filesystem::path& path) { return split_lines(read_file(path)); }

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a",
    // "" and "b".
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace vortixa::integration
