/*
 * Connects the pages' named commands to the overlay, the login entry, the input-access check, the
 * window picker and the program's own controls. A handler receives its arguments already typed
 * through `commands::arg`, passes them to one collaborator and answers JSON, with null where there
 * is nothing to report. Parts the desktop may lack arrive as a null pointer, an empty function or
 * an error result. Handlers test for these when they are called, so the commands are registered
 * either way and the page gets an answer rather than an unknown command.
 */
#include "linux/app/desktop_commands.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace vortixa::linux_app {

namespace {

/// Serials and sequence numbers travel as JSON numbers; anything that is not a whole number names no frame.
std::uint64_t frame_number(double value) {
    // The upper bound lies just below 2^53 (about 9.007e15), so each whole number let through is
    // exact as a double. 12 gives 12, while 12.5, -1 and NaN (which fails the comparisons) give 0.
    return value >= 0 && value < 9.0e15 && value == std::floor(value) ? static_cast<std::uint64_t>(value) : 0;
}

}  // namespace

// The handlers keep references to `overlay` and `input_access` and the bare pointers
// `overlay_window` and `window_picker`, so those objects must outlive the last command run through
// `registry`. Only `autostart` is taken over.
void register_desktop_commands(commands::CommandRegistry& registry, overlay::OverlayController& overlay,
                               OverlayWindowGtk* overlay_window, Result<AutostartEntry> autostart,
                               linux_backend::InputAccess& input_access, linux_backend::WindowPicker* window_picker) {
    using commands::ThreadClass;
    // Both autostart handlers share this one result. If it holds an error, the error stays in
    // place and answers each later call too.
    auto entry = std::make_shared<Result<AutostartEntry>>(std::move(autostart));

    registry.add("get_app_version", ThreadClass::Main,
                 []() -> Result<json::Json> { return json::Json(VORTIXA_VERSION); });

    registry.add("is_autostart_enabled", ThreadClass::Blocking, [entry]() -> Result<json::Json> {
        // `*entry` is the result, not the entry, so this tests whether the executable path could
        // be read. The entry itself is reached with `(*entry)->`, which is valid only after this
        // test.
        if (!*entry)
            return entry->error();
        return json::Json(VORTIXA_TRY((*entry)->is_enabled()));
    });
    registry.add(
        "set_autostart_enabled", ThreadClass::Blocking,
        [entry](bool enabled) -> Result<json::Json> {
            if (!*entry)
                return entry->error();
            // A failed write or removal returns its error here, so null tells the page that the
            // change reached the disk.
            VORTIXA_TRY((*entry)->set_enabled(enabled));
            return json::Json(nullptr);
        },
        commands::arg<bool>("enabled"));

    // The pages' names for the input-access check and request.
    registry.add("check_accessibility", ThreadClass::Main,
                 [&input_access]() -> Result<json::Json> { return json::Json(input_access.granted()); });
    registry.add("request_accessibility", ThreadClass::Main, [&input_access]() -> Result<json::Json> {
        input_access.request();
        return json::Json(nullptr);
    });

    // Blocking because the pick lasts until the user clicks a window or cancels, and the main loop
    // must keep running meanwhile.
    registry.add("pick_window_application", ThreadClass::Blocking, [window_picker]() -> Result<json::Json> {
        if (!window_picker)
            return make_error(ErrorCode::Unavailable,
                              "Picking a window by clicking it is not possible on this desktop");
        const auto picked = VORTIXA_TRY(window_picker->pick());
        // Vortixa's own window is sorted out before the desktop entry is looked at. Run without an
        // installed entry, it would otherwise answer the error below instead of null.
        if (!picked || picked->own_window)
            return json::Json(nullptr);
        if (!picked->desktop_entry)
            return make_error(ErrorCode::NotFound, picked->name.empty()
                                                       ? "That window belongs to no installed application"
                                                       : picked->name + " is not an installed application");
        return json::Json{{"path", *picked->desktop_entry}, {"name", picked->name}};
    });

    registry.add(
        "show_success_hud", ThreadClass::Main,
        [&overlay](const std::string& title) -> Result<json::Json> {
            overlay.show_success_hud(title);
            return json::Json(nullptr);
        },
        commands::arg<std::string>("title"));
    registry.add("stop_screen_drawing", ThreadClass::Main, [&overlay]() -> Result<json::Json> {
        overlay.stop_screen_drawing();
        return json::Json(nullptr);
    });
    registry.add("clear_screen_drawing", ThreadClass::Async, [&overlay]() -> Result<json::Json> {
        overlay.clear_screen_drawing();
        return json::Json(nullptr);
    });
    registry.add("undo_screen_drawing", ThreadClass::Async, [&overlay]() -> Result<json::Json> {
        overlay.undo_screen_drawing();
        return json::Json(nullptr);
    });
    registry.add(
        "set_drawing_pen", ThreadClass::Async,
        [&overlay](std::string colour, double width) -> Result<json::Json> {
            // The check runs before the controller is touched: a refused colour or width returns
            // its error and leaves the current pen as it was.
            overlay.set_drawing_pen(VORTIXA_TRY(overlay::checked_drawing_pen(std::move(colour), width)));
            return json::Json(nullptr);
        },
        commands::arg<std::string>("colour"), commands::arg<double>("width"));

    registry.add("get_overlay_surface", ThreadClass::Main, [overlay_window]() -> Result<json::Json> {
        if (!overlay_window)
            return json::Json{{"serial", 0}, {"composited", true}, {"erases", false}};
        return overlay_window->surface_state();
    });
    // A further surface's page names its surface; the first's names none.
    const auto surface_index = [](std::optional<double> surface) {
        // The index travels as a JSON number like the serials, so it takes the same conversion: no
        // value gives 0, the first surface, and 1 gives the second.
        return static_cast<std::size_t>(frame_number(surface.value_or(0)));
    };
    registry.add(
        "set_overlay_region", ThreadClass::Main,
        [overlay_window, surface_index](double serial, double sequence, std::vector<PaintedStroke> strokes,
                                        std::vector<PaintedBox> boxes,
                                        std::optional<double> surface) -> Result<json::Json> {
            // Without a window the report is dropped but still answered with null, so a page that
            // goes on reporting sees no error.
            if (overlay_window)
                overlay_window->set_painted_shapes(surface_index(surface), frame_number(serial), frame_number(sequence),
                                                   PaintedShapes{std::move(strokes), std::move(boxes)});
            return json::Json(nullptr);
        },
        commands::arg<double>("serial"), commands::arg<double>("sequence"),
        commands::arg<std::vector<PaintedStroke>>("strokes"), commands::arg<std::vector<PaintedBox>>("boxes"),
        commands::arg<std::optional<double>>("surface"));
    registry.add(
        "overlay_painted", ThreadClass::Main,
        [overlay_window, surface_index](double serial, double sequence, double width, double height, bool erased,
                                        std::optional<double> surface) -> Result<json::Json> {
            // `serial` and `sequence` tie the report to one frame, and the sizes go through
            // `frame_number` as well, so a fractional width such as 800.5 arrives as 0 rather than
            // rounded.
            if (overlay_window)
                overlay_window->frame_painted(surface_index(surface), frame_number(serial), frame_number(sequence),
                                              static_cast<int>(frame_number(width)),
                                              static_cast<int>(frame_number(height)), erased);
            return json::Json(nullptr);
        },
        commands::arg<double>("serial"), commands::arg<double>("sequence"), commands::arg<double>("width"),
        commands::arg<double>("height"), commands::arg<bool>("erased"),
        commands::arg<std::optional<double>>("surface"));
}

// The handlers own what they use: `state` and `controls` are held by shared pointers and live as
// long as the registered commands. Whatever the functions inside `controls` capture is the
// caller's to keep alive.
void register_desktop_control_commands(commands::CommandRegistry& registry, std::shared_ptr<shell::AppState> state,
                                       DesktopControls controls) {
    using commands::ThreadClass;
    // One constant copy serves all the handlers, so a control left empty here stays unavailable
    // for as long as the commands are registered.
    auto shared = std::make_shared<const DesktopControls>(std::move(controls));
    // `what` completes the sentence: "quit" gives "Vortixa cannot quit here".
    const auto unavailable = [](const char* what) {
        return make_error(ErrorCode::Unavailable, std::string("Vortixa cannot ") + what + " here");
    };

    registry.add("quit_app", ThreadClass::Main, [shared, unavailable]() -> Result<json::Json> {
        if (!shared->quit)
            return unavailable("quit");
        // The answer is returned only after this call, so `quit` has to arrange the end of the
        // program and come back. Ending the process inside it would lose the answer.
        shared->quit();
        return json::Json(nullptr);
    });
    registry.add("get_paused", ThreadClass::Main,
                 [state]() -> Result<json::Json> { return json::Json(state->paused.load()); });
    registry.add(
        "set_paused", ThreadClass::Main,
        [shared, state, unavailable](bool paused) -> Result<json::Json> {
            if (!shared->set_paused)
                return unavailable("pause gestures");
            shared->set_paused(paused);
            // Reads the state back instead of echoing the argument, so the page shows what really
            // holds. This relies on `set_paused` having updated `state` by the time it returns.
            return json::Json(state->paused.load());
        },
        commands::arg<bool>("paused"));
    registry.add("take_tray_missing_notice", ThreadClass::Main, [shared]() -> Result<json::Json> {
        // Asking uses the notice up: a second call answers false. An empty function answers false
        // without being called.
        return json::Json(shared->take_tray_missing_notice && shared->take_tray_missing_notice());
    });
    // Blocking: the first answer may wait for the compositor's.
    registry.add("get_session_support", ThreadClass::Blocking, [shared]() -> Result<json::Json> {
        // Without a function the defaults of `SessionSupport` are answered, not an error, so the
        // page can read the three fields in either case.
        const auto support = shared->session_support ? shared->session_support() : linux_backend::SessionSupport{};
        return json::Json{{"applicationFocus", support.application_focus},
                          {"offersFocusExtension", support.offers_focus_extension},
                          {"shortcutsReachFocusedWindow", support.shortcuts_reach_focused_window}};
    });
    registry.add("enable_focus_extension", ThreadClass::Blocking, [shared, unavailable]() -> Result<json::Json> {
        if (!shared->enable_focus_extension)
            return unavailable("enable a desktop extension");
        // A refusal by the desktop leaves through this line as the command's error, and null
        // therefore means that the call succeeded.
        VORTIXA_TRY(shared->enable_focus_extension());
        return json::Json(nullptr);
    });
}

}  // namespace vortixa::linux_app
