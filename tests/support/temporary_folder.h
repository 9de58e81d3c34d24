#pragma once

#include <filesystem>

namespace vortixa::testing {

/// A fresh folder under the system's temporary folder, removed with everything in it at the end of the scope
/// (permissions changed by the test are restored first). Readable and traversable by every user, so that a
/// child process running without privileges can reach what the test puts there.
class TemporaryFolder {
public:
    /// A folder in the system's temporary folder, or in `parent` when given.
    explicit TemporaryFolder(const std::filesystem::path& parent = {});
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace vortixa::testing
