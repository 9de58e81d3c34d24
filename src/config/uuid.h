#pragma once

#include <string>

namespace vortixa::config {

/// A random UUID version 4 in lower-case hyphenated form (36 characters), from libuuid's random generator.
std::string new_uuid_v4();

}  // namespace vortixa::config
