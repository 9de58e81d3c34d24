#pragma once

#include "actions/action.h"
#include "actions/launcher_messages.h"
#include "actions/shortcut.h"
#include "common/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace vortixa::actions {

/// Opens desktop entries, files, folders and web addresses with the desktop's launchers. Every call blocks until
/// the launcher has finished (the handler was started or refused); a failure carries the text of
/// `launcher_failure_message`. Safe to call from several threads at once.
class Launcher {
public:
    virtual ~Launcher() = default;
    /// Starts the application of a desktop entry file (".desktop").
    virtual Result<void> launch_desktop_entry(const std::string& path) = 0;
    /// Opens a file or folder with its default handler.
    virtual Result<void> open_path(const std::string& path) = 0;
    /// Opens a web address with the default handler of its scheme.
    virtual Result<void> open_url(const std::string& url) = 0;
    /// Whether `text` parses as an absolute "http" or "https" URL with a host (WHATWG rules: "http://" does not).
    virtual bool is_web_url(std::string_view text) const = 0;
    /// How this launcher's command line for opening `target` reads in failure messages.
    virtual std::string open_command_line(std::string_view target) const = 0;
};

/// Runs shell command text in a login shell ("sh" "-lc" text) and waits for it; the exit status is not examined.
/// Fails only when the shell cannot be started or waited for, with the system's message.
class ShellRunner {
public:
    virtual ~ShellRunner() = default;
    virtual Result<void> run_shell_command(const std::string& command) = 0;
};

/// Types one shortcut into the focused window with only the shortcut's own modifiers.
class KeySender {
public:
    virtual ~KeySender() = default;
    virtual Result<void> send_shortcut(const Shortcut& shortcut) = 0;
};

/// The facilities an execution uses; all must outlive the call.
struct ActionServices {
    Launcher& launcher;
    ShellRunner& shell;
    KeySender& keys;
    /// The user's home folder, which a leading "~" of an application or file path stands for; empty leaves such
    /// paths as written.
    std::string home_folder = {};
};

/// Validates and performs one action, blocking until it has finished (launcher done, shell exited, keys sent).
/// Never call it on the main thread or the input path. Keeps no state: executions may run concurrently.
Result<void> execute_action(const Action& action, const ActionServices& services);

}  // namespace vortixa::actions
