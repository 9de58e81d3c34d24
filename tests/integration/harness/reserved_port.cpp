#include "harness/reserved_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>

namespace vortixa::integration {
namespace {

/// The lowest port of the kernel's ephemeral range (the default when it cannot be read).
int ephemeral_range_start() {
    std::ifstream file("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    if (file >> low && low > 1024)
        return low;
    return 32768;
}

/// Whether a server can listen on 127.0.0.1:`port` now. The probe lets the address be reused as servers do
/// (GLib's sockets among them), so a port whose last connections are still in TIME_WAIT counts as free.
bool can_listen(int port) {
    const UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return false;
    const int yes = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
           ::listen(fd.get(), 1) == 0;
}

}  // namespace

ReservedPort ReservedPort::take() {
    std::error_code error;
    std::filesystem::create_directories(kPortLockFolder, error);
    // Every user's tests share the folder; each lock file belongs to whoever made it first.
    std::filesystem::permissions(kPortLockFolder, std::filesystem::perms::all | std::filesystem::perms::sticky_bit,
                                 error);
    const int end = ephemeral_range_start();
    const int start = std::max(1025, end - 10000);
    const int count = end - start;
    // A random first candidate, so that processes starting together rarely contend for the same locks.
    std::random_device random;
    const int first = std::uniform_int_distribution<int>(0, count - 1)(random);
    for (int i = 0; i < count; ++i) {
        const int port = start + (first + i) % count;
        const auto path = kPortLockFolder / (std::to_string(port) + ".lock");
        UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
        if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (can_listen(port))
            return ReservedPort(port, std::move(lock));
    }
    return {};
}

}  // namespace vortixa::integration
