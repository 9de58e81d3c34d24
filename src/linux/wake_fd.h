#pragma once

#include "common/unique_fd.h"

namespace vortixa::linux_backend {

/// An eventfd that wakes a thread's poll when it should stop.
class WakeFd {
public:
    WakeFd();

    int fd() const { return m_fd.get(); }
    /// Wakes the poll; stays signalled. Any thread.
    void signal() const;
    /// Takes the signal back, so that the next poll waits again.
    void clear() const;
    /// Waits up to `timeout_milliseconds` for `signal`; true once signalled.
    bool wait(int timeout_milliseconds) const;

private:
    UniqueFd m_fd;
};

}  // namespace vortixa::linux_backend
