#pragma once

#include "actions/action_execution.h"

namespace vortixa::linux_backend {

/// Runs command text as `sh -lc <text>`: the text is the shell's one script argument, never spliced into another
/// command line. The child inherits the environment and standard streams, starts with default signal handling and
/// an empty signal mask, and is waited for on the calling thread.
class PosixShellRunner final : public actions::ShellRunner {
public:
    Result<void> run_shell_command(const std::string& command) override;
};

}  // namespace vortixa::linux_backend
