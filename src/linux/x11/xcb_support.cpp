#include "linux/x11/xcb_support.h"

namespace vortixa::linux_backend {

const xcb_screen_t* xcb_screen_of(xcb_connection_t* connection, int screen_number) {
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen_number && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data : nullptr;
}

}  // namespace vortixa::linux_backend
