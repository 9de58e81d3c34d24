#pragma once

#include "platform/application_catalog.h"
#include "platform/pickers.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::testing {

/// Desktop entries held in memory. Counts its reads and renders; `during_read` runs inside each read (to change
/// the entries or the catalogue while a read is in progress). Thread-safe.
class FakeDesktopEntries final : public platform::DesktopEntries {
public:
    std::vector<platform::CatalogEntry> read_applications() override;
    std::optional<std::string> icon_data_url(const std::string& path) override;

    void set_entries(std::vector<platform::CatalogEntry> entries);
    void set_icon(const std::string& path, std::optional<std::string> icon);
    void set_during_read(std::function<void()> hook);
    int reads() const;
    int renders() const;

private:
    mutable std::mutex m_mutex;
    std::vector<platform::CatalogEntry> m_entries;
    std::map<std::string, std::optional<std::string>> m_icons;
    std::function<void()> m_during_read;
    int m_reads = 0;
    int m_renders = 0;
};

/// Pickers that answer what the test scripted and remember the words they were shown with.
class FakePickers final : public platform::Pickers {
public:
    using Answer = Result<std::optional<std::string>>;

    Answer pick_path(const platform::PickerTexts& texts) override;
    Answer pick_application(const platform::PickerTexts& texts) override;
    Answer pick_gesture_set(const platform::PickerTexts& texts, bool save, const std::string& file_name) override;

    Answer path_answer = std::optional<std::string>();
    /// What the gesture-set picker answers; `gesture_set_calls` records each call's `save` and file name.
    Answer gesture_set_answer = std::optional<std::string>();
    std::vector<std::pair<bool, std::string>> gesture_set_calls;
    Answer application_answer = std::optional<std::string>();
    std::vector<platform::PickerTexts> shown;  ///< every dialog's words, in order
};

/// An application entry for the fakes: `name_key` is `name` with ASCII letters lower-cased.
platform::CatalogEntry catalog_entry(
    const std::string& name, const std::string& path,
    platform::InstalledApplication::Source source = platform::InstalledApplication::Source::System,
    std::vector<std::string> aliases = {});

}  // namespace vortixa::testing
