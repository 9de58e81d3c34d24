/*
 * Makes a uniquely named directory with mkdtemp and deletes it with its contents on destruction.
 * The constructor throws when no directory can be made, while the destructor passes an error_code
 * to its file system calls, so that a failed cleanup step is dropped instead of thrown.
 */
#include "support/temporary_folder.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace vortixa::testing {

TemporaryFolder::TemporaryFolder(const std::filesystem::path& parent) {
    std::filesystem::path base = parent.empty() ? std::filesystem::temp_directory_path() : parent;
    std::string pattern = (base / "vortixa-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    // mkdtemp creates the directory with mode 0700, so other users get access only through this
    // step.
    std::filesystem::permissions(m_path, std::filesystem::perms(0755));
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Owner access is added before the increment, which is what opens the directory to descend
        // into it.
        if (it->is_directory(error))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    }
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(m_path, error);
}

}  // namespace vortixa::testing
