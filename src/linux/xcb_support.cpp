/*
 * Looks up a screen by its number and wraps an eventfd whose counter makes a poll return.
 */
#include "linux/xcb_support.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vortixa::linux_backend {

const xcb_screen_t* xcb_screen_of(xcb_connection_t* connection, int screen_number) {
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Ends early when the number is too large; `rem` is then 0 and the result null.
    for (int i = 0; i < screen_number && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data : nullptr;
}

WakeFd::WakeFd() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeFd::~WakeFd() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void WakeFd::signal() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_fd, &one, sizeof one);
}

// Leaves the counter unread, so later waits return at once too.
bool WakeFd::wait(int timeout_milliseconds) const {
    pollfd descriptor{m_fd, POLLIN, 0};
    return ::poll(&descriptor, 1, timeout_milliseconds) > 0;
}

}  // namespace vortixa::linux_backend
