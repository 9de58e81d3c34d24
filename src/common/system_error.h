#pragma once

#include "common/result.h"

#include <system_error>

namespace vortixa {

/// The system's own text for `error_number` (an errno value), as one error: "No such file or directory".
inline Error system_error(int error_number) {
    return make_error(ErrorCode::System, std::error_code(error_number, std::generic_category()).message());
}

}  // namespace vortixa
