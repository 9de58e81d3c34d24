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

}  // namespace vortixa::linux_backend
