#include "linux/wayland/layer_shell_probe.h"

#include <wayland-client.h>

#include <cstring>
#include <memory>

namespace vortixa::linux_backend {
namespace {

struct DisplayClose {
    void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct RegistryDestroy {
    void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
        *static_cast<bool*>(data) = true;
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kListener{&on_global, &on_global_remove};

}  // namespace

bool compositor_offers_layer_shell() {
    std::unique_ptr<wl_display, DisplayClose> display(wl_display_connect(nullptr));
    if (!display)
        return false;
    std::unique_ptr<wl_registry, RegistryDestroy> registry(wl_display_get_registry(display.get()));
    if (!registry)
        return false;
    bool offered = false;
    wl_registry_add_listener(registry.get(), &kListener, &offered);
    // One round trip brings every global the compositor announces.
    if (wl_display_roundtrip(display.get()) < 0)
        return false;
    return offered;
}

}  // namespace vortixa::linux_backend
