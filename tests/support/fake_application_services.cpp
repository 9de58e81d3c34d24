/*
 * Serves scripted data to code that reads desktop entries or opens pickers, and keeps counts and
 * arguments for a test to check. The entry source guards its state with one mutex and hands out
 * copies, so a test may change entries while another thread reads. The pickers take no lock, so
 * calls to them must not overlap with each other or with a test's access to their fields.
 */
#include "support/fake_application_services.h"

#include "common/text.h"

#include <utility>

namespace vortixa::testing {

std::vector<platform::CatalogEntry> FakeDesktopEntries::read_applications() {
    // The hook is copied under the lock but run without it, because a hook that calls set_entries
    // would otherwise lock the same non-recursive mutex twice. Entries are copied only afterwards,
    // so this read already returns what the hook set.
    std::function<void()> hook;
    {
        std::lock_guard lock(m_mutex);
        ++m_reads;
        hook = m_during_read;
    }
    if (hook)
        hook();
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::optional<std::string> FakeDesktopEntries::icon_data_url(const std::string& path) {
    std::lock_guard lock(m_mutex);
    ++m_renders;
    // An unknown path and a path stored with no icon both answer nullopt, and both count as
    // renders.
    auto found = m_icons.find(path);
    return found == m_icons.end() ? std::nullopt : found->second;
}

void FakeDesktopEntries::set_entries(std::vector<platform::CatalogEntry> entries) {
    std::lock_guard lock(m_mutex);
    m_entries = std::move(entries);
}

void FakeDesktopEntries::set_icon(const std::string& path, std::optional<std::string> icon) {
    std::lock_guard lock(m_mutex);
    m_icons[path] = std::move(icon);
}

void FakeDesktopEntries::set_during_read(std::function<void()> hook) {
    std::lock_guard lock(m_mutex);
    m_during_read = std::move(hook);
}

int FakeDesktopEntries::reads() const {
    std::lock_guard lock(m_mutex);
    return m_reads;
}

int FakeDesktopEntries::renders() const {
    std::lock_guard lock(m_mutex);
    return m_renders;
}

FakePickers::Answer FakePickers::pick_path(const platform::PickerTexts& texts) {
    shown.push_back(texts);
    return path_answer;
}

FakePickers::Answer FakePickers::pick_application(const platform::PickerTexts& texts) {
    shown.push_back(texts);
    return application_answer;
}

FakePickers::Answer FakePickers::pick_gesture_set(const platform::PickerTexts& texts, bool save,
                                                  const std::string& file_name) {
    shown.push_back(texts);
    gesture_set_calls.emplace_back(save, file_name);
    return gesture_set_answer;
}

platform::CatalogEntry catalog_entry(const std::string& name, const std::string& path,
                                     platform::InstalledApplication::Source source, std::vector<std::string> aliases) {
    return {{name, std::move(aliases), path, source, std::nullopt}, ascii_lowercase(name)};
}

}  // namespace vortixa::testing
