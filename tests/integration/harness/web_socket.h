#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vortixa::integration {

/// Fetches `path` with HTTP/1.1 GET from a server on 127.0.0.1:`port`. Returns the body of a 200 answer, or
/// nothing when the server is not there (yet), answers otherwise or does not finish within `timeout`.
std::optional<std::string> http_get(int port, const std::string& path, std::chrono::milliseconds timeout);

/// A WebSocket client for a server on 127.0.0.1 over a plain POSIX socket: text messages only, every frame
/// masked as a client must. Enough to speak a JSON protocol with a local test target; no TLS, no extensions.
class WebSocket {
public:
    /// Connects and upgrades `path`; nothing when the server refuses or does not answer within `timeout`.
    static std::unique_ptr<WebSocket> open(int port, const std::string& path, std::chrono::milliseconds timeout);

    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;
    ~WebSocket();

    bool send_text(const std::string& text);
    /// The next text message (fragments joined, pings answered), or nothing on time-out, close or error. After
    /// a close or an error the socket stays closed (`is_open` is false).
    std::optional<std::string> receive_text(std::chrono::milliseconds timeout);
    bool is_open() const { return m_fd >= 0; }

private:
    explicit WebSocket(int fd, std::string pending) : m_fd(fd), m_pending(std::move(pending)) {}
    bool send_frame(int opcode, const std::string& payload);
    /// Reads exactly `size` bytes before `deadline`, first from what the handshake read past its end.
    bool read_exact(std::string& out, std::size_t size, std::chrono::steady_clock::time_point deadline);
    void close_socket();

    int m_fd = -1;
    std::string m_pending;
};

}  // namespace vortixa::integration
