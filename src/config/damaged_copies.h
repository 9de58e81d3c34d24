#pragma once

#include "common/result.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// Copies of configuration files that could not be loaded, kept beside them before anything writes over them:
/// "config.json.damaged-20270101T203000Z" for "config.json", "config.json.bak.damaged-…" for its backup.
namespace vortixa::config {

/// How many damaged copies of one file are kept; making one more removes the oldest.
inline constexpr std::size_t kDamagedCopiesKept = 5;

/// Keeps `bytes`, the content of the file at `path` that could not be loaded, in a new private file
/// "{path}.damaged-{UTC time}" (with "-2", "-3"… when that name is taken; an existing file is never written).
/// When one of the copies already kept holds exactly these bytes, that one is answered and nothing is written.
/// Nothing is kept for an empty file (none). Copies beyond `kDamagedCopiesKept` are removed, oldest first.
/// Errors: "Could not keep a copy of the damaged file {path}: {system message}".
Result<std::optional<std::filesystem::path>> keep_damaged_copy(const std::filesystem::path& path,
                                                               std::string_view bytes);

/// Where `text` stops being a loadable configuration, for a person: the parser's message with its line and
/// column ("parse error at line 3, column 5: …"), "not UTF-8 from line {line}, column {column} (byte {offset})",
/// or the reader's message for a document of the wrong shape. Empty when it loads.
std::string damage_description(std::string_view text);

}  // namespace vortixa::config
