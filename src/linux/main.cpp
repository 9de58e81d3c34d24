// vortixa: loads the configuration, starts the gesture pipeline on X11 and runs a GLib main loop until SIGINT or
// SIGTERM. Page events and HUD cards are written to standard output until the desktop application takes over.
#include "config/config_storage.h"
#include "linux/app/glib_main_thread.h"
#include "linux/frontmost_application_tracker.h"
#include "linux/gesture_pipeline.h"
#include "linux/gesture_pipeline_log.h"
#include "shell/app_state.h"
#include "shell/crash_logger.h"
#include "shell/launch_checks.h"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <iostream>
#include <memory>

namespace {

using namespace vortixa;

struct MainLoopUnref {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};

gboolean quit_main_loop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_CONTINUE;
}

std::optional<std::filesystem::path> panic_log_path() {
    auto path = config::config_path();
    if (!path.has_value())
        return std::nullopt;
    return path->parent_path() / "panic.log";
}

}  // namespace

int main() {
    shell::install_crash_logger(panic_log_path());
    shell::enforce_bundle_path_guard();

    auto startup = config::load_startup_config(std::cerr);
    if (startup.warning)
        std::cerr << "Vortixa startup warning: " << *startup.warning << '\n';
    auto state = std::make_shared<shell::AppState>(
        std::move(startup.config), std::move(startup.warning), [](const config::AppConfig& config) -> Result<void> {
            auto path = config::config_path();
            if (!path.has_value())
                return path.release_error();
            return config::save_config_to_path(config, *path);
        });

    std::unique_ptr<GMainLoop, MainLoopUnref> loop(g_main_loop_new(nullptr, FALSE));
    const guint interrupt_source = g_unix_signal_add(SIGINT, quit_main_loop, loop.get());
    const guint terminate_source = g_unix_signal_add(SIGTERM, quit_main_loop, loop.get());

    linux_app::GlibMainThread main_thread;
    linux_backend::LoggingEventBus events(main_thread);
    linux_backend::LoggingPipelineDisplay display(main_thread, events);
    linux_backend::init_frontmost_application_tracker();
    {
        linux_backend::GesturePipeline pipeline({state, events, display, {}, {}});
        g_main_loop_run(loop.get());
    }
    g_source_remove(interrupt_source);
    g_source_remove(terminate_source);
    return 0;
}
