#pragma once

#include <csignal>

namespace vortixa {

/// From inside a fatal-signal handler: hands the signal on to the handler that was installed before ours
/// (`previous`), or, where that was the default or ignoring, ends the process as the signal would have.
/// Async-signal-safe.
inline void pass_to_previous_handler(int signal, siginfo_t* info, void* context, const struct sigaction& previous) {
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL) {
        previous.sa_handler(signal);
    } else {
        ::sigaction(signal, &previous, nullptr);
        ::raise(signal);  // blocked until the handler returns, then ends the process as before
    }
}

}  // namespace vortixa
