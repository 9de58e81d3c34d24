#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace vortixa::linux_backend {

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
/// An XCB connection, disconnected when it goes.
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

struct XcbFree {
    void operator()(void* memory) const { std::free(memory); }
};
/// A reply, event or error of XCB: malloc'd and owned by the caller.
template <typename T>
using XcbOwned = std::unique_ptr<T, XcbFree>;

/// The screen `screen_number` of `connection`, or null when the server has no such screen.
const xcb_screen_t* xcb_screen_of(xcb_connection_t* connection, int screen_number);

/// An eventfd that wakes a thread's poll when it should stop.
class WakeFd {
public:
    WakeFd();
    ~WakeFd();
    WakeFd(const WakeFd&) = delete;
    WakeFd& operator=(const WakeFd&) = delete;

    int fd() const { return m_fd; }
    /// Wakes the poll; stays signalled. Any thread.
    void signal() const;
    /// Waits up to `timeout_milliseconds` for `signal`; true once signalled.
    bool wait(int timeout_milliseconds) const;

private:
    int m_fd;
};

}  // namespace vortixa::linux_backend
