#pragma once

#include "actions/action_execution.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::testing {

/// Records every call to the action facilities and answers with a configurable failure. Thread-safe, so it can
/// stand behind executions running on their own threads.
class FakeActionServices : public actions::Launcher, public actions::ShellRunner, public actions::KeySender {
public:
    struct Call {
        std::string kind;  // "launch", "open-path", "open-url", "shell", "keys"
        std::string text;  // the path, URL or command; empty for keys
        std::optional<actions::Shortcut> shortcut;

        friend bool operator==(const Call&, const Call&) = default;
    };

    static constexpr const char* kHomeFolder = "/home/tester";

    /// The fake's facilities, with kHomeFolder as the home folder.
    actions::ActionServices services() { return {*this, *this, *this, kHomeFolder}; }

    /// Every following call fails with this message (none: succeed).
    void fail_with(std::optional<std::string> message);
    std::vector<Call> calls() const;

    Result<void> launch_desktop_entry(const std::string& path) override;
    Result<void> open_path(const std::string& path) override;
    Result<void> open_url(const std::string& url) override;
    /// Accepts "http"/"https" (any case) followed by "://" and at least one more character.
    bool is_web_url(std::string_view text) const override;
    std::string open_command_line(std::string_view target) const override;
    Result<void> run_shell_command(const std::string& command) override;
    Result<void> send_shortcut(const actions::Shortcut& shortcut) override;

private:
    Result<void> record(Call call);

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::optional<std::string> m_failure;
};

}  // namespace vortixa::testing
