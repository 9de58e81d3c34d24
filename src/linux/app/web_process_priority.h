#pragma once

#include <sys/types.h>

namespace vortixa::linux_app {

/// The niceness of the pages' web process. The overlay's trail and cards are drawn there; under load they
/// compete for the CPU with the listener, the recognizer and the action a gesture sends. Lowering the web
/// process's share keeps the gesture's own work first: a trail frame may come a little later, a shortcut does not.
inline constexpr int kWebProcessNiceness = 10;

/// Gives every thread of each WebKit web process whose parent is `parent` at least `niceness` (a thread already
/// nicer keeps its value; threads the process starts later inherit it). Returns how many processes were lowered.
/// Other children of `parent` (applications and commands it launched) are left as they are.
int lower_web_process_priority(pid_t parent, int niceness);

}  // namespace vortixa::linux_app
