#pragma once

#include "scratchpad_window/scratchpad.h"

#include <optional>
#include <string>
#include <vector>

namespace vortixa::testing {

/// A scratchpad window in memory that records what was done to it as readable texts: "create {title} at
/// {x},{y} {w}x{h}", "move {x},{y}", "show", "hide", "title {title}".
class FakeScratchpadHost final : public scratchpad_window::ScratchpadHost {
public:
    bool exists() const override { return created; }
    bool is_visible() const override { return visible; }
    Result<void> create(const scratchpad_window::WindowSpec& spec) override;
    Result<void> move_to(double x, double y) override;
    Result<void> show_and_focus() override;
    std::optional<Rect> size() const override { return current_size; }
    Result<void> hide() override;
    void set_title(const std::string& title) override;
    std::optional<Rect> display_under_pointer() override { return display; }

    bool created = false;
    bool visible = false;
    std::optional<Rect> current_size;
    std::optional<Rect> display;
    config::AppearancePreference appearance{};
    std::vector<std::string> operations;
};

/// A clipboard that remembers what was written, or refuses while `refuse` is set.
class FakeClipboard final : public scratchpad_window::Clipboard {
public:
    Result<void> write_text(const std::string& text) override;

    bool refuse = false;
    std::vector<std::string> written;
};

}  // namespace vortixa::testing
