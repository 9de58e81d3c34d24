#include "linux/wake_fd.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vortixa::linux_backend {

WakeFd::WakeFd() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void WakeFd::signal() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_fd.get(), &one, sizeof one);
}

void WakeFd::clear() const {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(m_fd.get(), &count, sizeof count);
}

bool WakeFd::wait(int timeout_milliseconds) const {
    pollfd descriptor{m_fd.get(), POLLIN, 0};
    return ::poll(&descriptor, 1, timeout_milliseconds) > 0;
}

}  // namespace vortixa::linux_backend
