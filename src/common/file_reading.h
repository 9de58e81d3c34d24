#pragma once

#include "common/result.h"

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>

namespace vortixa {

/// The whole content of the file at `path`. The text is reserved to the file's size and appended as it is read,
/// so it is neither zero-filled first nor copied as it grows. A pipe, or a file that grows meanwhile, is read to its
/// end, but never beyond `limit` bytes: past that it fails with "the file keeps growing". Other failures carry the
/// system's own text ("No such file or directory", "Is a directory").
Result<std::string> read_file_text(const std::filesystem::path& path,
                                   std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace vortixa
