/*
 * Applies rounded screen corners and keeps the configuration in line with what the screen shows. A
 * save goes to the service first and to the configuration second, and goes back to the old corners
 * if storing fails. The start-up and display-change paths only read the configuration, and they
 * write failures to standard error since they return nothing. All three use the service slot in
 * the state and cope with it being empty.
 */
#include "commands/screen_corner_commands.h"

#include "screen_corners/corner_geometry.h"

#include <cstdio>

namespace vortixa::commands {

Result<config::AppConfig> save_screen_corners(shell::AppState& state, bool enabled, double radius) {
    config::ScreenCornersConfig previous;
    {
        auto config = VORTIXA_TRY(state.config.lock());
        previous = config->tools.screen_corners;
    }
    // Clamped once, before both uses, so that the screen and the stored configuration get the same
    // radius.
    radius = screen_corners::clamp_radius(radius);

    // The service stays locked until the command ends, so that two saves never interleave their windows.
    auto slot = VORTIXA_TRY(state.screen_corners.lock());
    if (!slot->has_value())
        return make_error(ErrorCode::Unavailable, kScreenCornersUnavailable);
    screen_corners::ScreenCornersService& service = **slot;
    VORTIXA_TRY(service.apply(enabled, radius));

    auto saved = state.change_config([&](config::AppConfig& config) -> Result<shell::ConfigChange> {
        config.tools.screen_corners.enabled = enabled;
        config.tools.screen_corners.radius = radius;
        return shell::ConfigChange::Changed;
    });
    if (!saved) {
        // Best effort: the file still names the previous corners, so the screen should show those.
        (void)service.apply(previous.enabled, previous.radius);
        return saved.error();
    }
    return saved;
}

void restore_screen_corners(shell::AppState& state) {
    const auto configured = state.config.read_or(config::ScreenCornersConfig{false, screen_corners::kDefaultRadius},
                                                 [](const config::AppConfig& c) { return c.tools.screen_corners; });
    auto slot = state.screen_corners.lock();
    // Two cases end here quietly: a damaged lock, and a slot that holds no service yet.
    if (!slot || !**slot)
        return;
    if (auto applied = (**slot)->apply(configured.enabled, configured.radius); !applied)
        std::fprintf(stderr, "Vortixa could not restore screen corners: %s\n", applied.error().message.c_str());
}

void rebuild_screen_corners(shell::AppState& state) {
    // The flag is copied out and the configuration lock released before the service lock is taken.
    // A save holds the service lock while it takes the configuration lock, so holding them here in
    // the opposite order could deadlock.
    const bool enabled =
        state.config.read_or(false, [](const config::AppConfig& c) { return c.tools.screen_corners.enabled; });
    if (!enabled)
        return;
    auto slot = state.screen_corners.lock();
    if (!slot || !**slot)
        return;
    if (auto rebuilt = (**slot)->rebuild_if_needed(); !rebuilt)
        std::fprintf(stderr, "Vortixa could not rebuild screen corners: %s\n", rebuilt.error().message.c_str());
}

}  // namespace vortixa::commands
