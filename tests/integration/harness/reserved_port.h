#pragma once

#include "common/unique_fd.h"

#include <filesystem>
#include <string>

namespace vortixa::integration {

/// A TCP port on 127.0.0.1 for a server that a test starts (WebKit's inspector takes a port number, never 0).
/// A port that was free a moment ago is not enough: many test processes run at once on a shared machine, and the
/// kernel hands free ports of its ephemeral range to every outgoing connection and automatic bind in the
/// meantime. So the port lies below that range, where the kernel picks nothing by itself, and it is held with a
/// lock file in `kPortLockFolder` that every test process (tests/install/check_install.sh too) respects, until
/// this object goes. A number of -1 means none could be had.
class ReservedPort {
public:
    ReservedPort() = default;

    /// Reserves a port that nothing listens on now.
    static ReservedPort take();

    int number() const { return m_number; }
    /// "127.0.0.1:<number>", as WEBKIT_INSPECTOR_HTTP_SERVER takes it.
    std::string address() const { return "127.0.0.1:" + std::to_string(m_number); }

private:
    ReservedPort(int number, UniqueFd lock) : m_number(number), m_lock(std::move(lock)) {}

    int m_number = -1;
    UniqueFd m_lock;  ///< holds the port's lock file locked
};

/// The folder of the ports' lock files, one per port: <number>.lock.
inline const std::filesystem::path kPortLockFolder = "/tmp/vortixa-test-ports";

}  // namespace vortixa::integration
