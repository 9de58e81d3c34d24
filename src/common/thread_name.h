#pragma once

namespace vortixa {

/// Names the calling thread for debuggers, `top -H` and crash reports. Names longer than the system allows
/// (15 bytes on Linux) are cut.
void set_current_thread_name(const char* name);

}  // namespace vortixa
