/*
 * Keeps the scratchpad's window and clipboard in memory, turning window operations into log lines
 * and updating the plain fields that the query methods answer from.
 */
#include "support/fake_scratchpad.h"

#include <sstream>

namespace vortixa::testing {

Result<void> FakeScratchpadHost::create(const scratchpad_window::WindowSpec& spec) {
    std::ostringstream text;
    text << "create " << spec.title << " at " << spec.frame.x << "," << spec.frame.y << " " << spec.frame.width << "x"
         << spec.frame.height;
    operations.push_back(text.str());
    created = true;
    appearance = spec.appearance;
    // Only the size is kept; the position appears just in the log line. Creating does not make the
    // window visible.
    current_size = Rect{0, 0, spec.frame.width, spec.frame.height};
    return {};
}

Result<void> FakeScratchpadHost::move_to(double x, double y) {
    std::ostringstream text;
    // Default stream formatting drops trailing zeros: x = 100.0 and y = 50.5 log "move 100,50.5".
    text << "move " << x << "," << y;
    operations.push_back(text.str());
    return {};
}

Result<void> FakeScratchpadHost::show_and_focus() {
    operations.push_back("show");
    visible = true;
    return {};
}

Result<void> FakeScratchpadHost::hide() {
    operations.push_back("hide");
    visible = false;
    return {};
}

void FakeScratchpadHost::set_title(const std::string& title) { operations.push_back("title " + title); }

Result<void> FakeClipboard::write_text(const std::string& text) {
    // A refused write leaves the list of written texts unchanged.
    if (refuse)
        return make_error(scratchpad_window::kClipboardFailedMessage);
    written.push_back(text);
    return {};
}

}  // namespace vortixa::testing
