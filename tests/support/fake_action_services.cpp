/*
 * Calls that would act on the desktop end up in one mutex-guarded list, each as a kind, a text and
 * sometimes a shortcut, and return the failure configured at that moment. The two queries, for web
 * addresses and command lines, compute their answer and leave the list alone.
 */
#include "support/fake_action_services.h"

#include "common/text.h"

namespace vortixa::testing {

void FakeActionServices::fail_with(std::optional<std::string> message) {
    std::lock_guard lock(m_mutex);
    m_failure = std::move(message);
}

std::vector<FakeActionServices::Call> FakeActionServices::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

Result<void> FakeActionServices::record(Call call) {
    std::lock_guard lock(m_mutex);
    // The call is stored before the failure is looked at, so calls() also lists calls that were
    // answered with an error.
    m_calls.push_back(std::move(call));
    if (m_failure)
        return make_error(*m_failure);
    return {};
}

Result<void> FakeActionServices::launch_desktop_entry(const std::string& path) {
    return record({"launch", path, std::nullopt});
}

Result<void> FakeActionServices::open_path(const std::string& path) {
    return record({"open-path", path, std::nullopt});
}

Result<void> FakeActionServices::open_url(const std::string& url) { return record({"open-url", url, std::nullopt}); }

bool FakeActionServices::is_web_url(std::string_view text) const {
    std::string lower = ascii_lowercase(text);
    for (std::string_view prefix : {"http://", "https://"}) {
        if (lower.starts_with(prefix) && lower.size() > prefix.size())
            return true;
    }
    return false;
}

std::string FakeActionServices::open_command_line(std::string_view target) const {
    return actions::render_command_line({"fake-open", std::string(target)});
}

Result<void> FakeActionServices::run_shell_command(const std::string& command) {
    return record({"shell", command, std::nullopt});
}

Result<void> FakeActionServices::send_shortcut(const actions::Shortcut& shortcut) {
    return record({"keys", "", shortcut});
}

}  // namespace vortixa::testing
