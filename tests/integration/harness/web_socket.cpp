/*
 * Speaks HTTP and WebSocket to a server on the loopback address over non-blocking sockets.
 * `http_get` and `WebSocket::open` turn their time-out into one deadline that connecting, writing
 * and reading share through `wait_for`. The first reads an answer until the server closes; the
 * second upgrades the connection and hands the descriptor, with the bytes read past the head, to
 * the new object. From then on `m_pending` holds what was received but not yet consumed, and
 * `receive_text` takes its frames from there. A negative `m_fd` means closed, and nothing reopens
 * it.
 */
#include "harness/web_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <random>
#include <utility>

namespace vortixa::integration {
namespace {

using Clock = std::chrono::steady_clock;

// Opcodes as they stand in the low four bits of a frame's first byte.
constexpr int kText = 0x1;
constexpr int kContinuation = 0x0;
constexpr int kClose = 0x8;
constexpr int kPing = 0x9;
constexpr int kPong = 0xA;

/// Once the first byte of a frame has arrived, the rest of it may take this long, whatever the caller's time-out:
/// giving up in the middle of a frame would lose the position in the stream.
constexpr std::chrono::seconds kRestOfFrame{20};

/// Owns a socket descriptor until it is released to its final owner.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    // The source is left with -1, so just one of the two closes the descriptor.
    Socket(Socket&& other) noexcept : m_fd(other.release()) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket& operator=(Socket&&) = delete;
    ~Socket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline in the past becomes 0, so `poll` still reports what is ready but does not block;
    // a negative value would make it wait without end.
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

/// Waits until `fd` is readable (or writable) before `deadline`.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    while (true) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, remaining_ms(deadline));
        // This also covers an error or hang-up on the socket; the send, recv or getsockopt that
        // follows finds out which it is.
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

Socket connect_local(int port, Clock::time_point deadline) {
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0)
        return Socket(-1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // A non-blocking connect is normally still under way here. The socket turns writable when
        // the attempt ends, whether it worked or not, so SO_ERROR has to tell the two apart.
        if (errno != EINPROGRESS || !wait_for(socket.get(), POLLOUT, deadline))
            return Socket(-1);
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return Socket(-1);
    }
    // Small frames go out at once instead of being held back by the kernel until earlier data is
    // acknowledged.
    const int one = 1;
    ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return socket;
}

bool write_all(int fd, const std::string& data, Clock::time_point deadline) {
    std::size_t written = 0;
    while (written < data.size()) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which ends the process by default.
        const ssize_t n = ::send(fd, data.data() + written, data.size() - written, MSG_NOSIGNAL);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_for(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

/// Appends what is readable now to `out`, waiting until `deadline` for something. False on end of stream, error or
/// time-out.
bool read_some(int fd, std::string& out, Clock::time_point deadline) {
    if (!wait_for(fd, POLLIN, deadline))
        return false;
    std::array<char, 16384> buffer{};
    while (true) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n > 0) {
            out.append(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // `poll` can report a socket as readable although recv then finds nothing; the new wait
        // keeps the same deadline.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return wait_for(fd, POLLIN, deadline) && read_some(fd, out, deadline);
        return false;
    }
}

/// Reads an HTTP answer's head; what follows it stays in `rest`. Returns the status code, or 0.
int read_head(int fd, Clock::time_point deadline, std::string& rest) {
    // The head is collected over as many reads as it takes, and the search starts from the front
    // each time because the blank line may be split between two reads.
    std::string data;
    std::size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
        if (!read_some(fd, data, deadline))
            return 0;
    }
    // One read may bring more than the head: the start of a body, or the server's first frames.
    // Dropping it would lose them.
    rest = data.substr(end + 4);
    // "HTTP/1.1 200 OK"
    const auto space = data.find(' ');
    if (data.rfind("HTTP/1.", 0) != 0 || space == std::string::npos)
        return 0;
    // In "HTTP/1.1 200 OK" the space is at 8, so parsing starts at 9 and stops after 200.
    return std::atoi(data.c_str() + space + 1);
}

std::string random_bytes(std::size_t count) {
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(count, '\0');
    for (char& b : bytes)
        b = static_cast<char>(byte(generator));
    return bytes;
}

std::string base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Three bytes become four characters. The 16-byte key takes six rounds, the last with one byte
    // left, so the result has 24 characters and ends in "==".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return out;
}

}  // namespace

std::optional<std::string> http_get(int port, const std::string& path, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    Socket socket = connect_local(port, deadline);
    if (socket.get() < 0)
        return std::nullopt;
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    if (!write_all(socket.get(), request, deadline))
        return std::nullopt;
    std::string body;
    if (read_head(socket.get(), deadline, body) != 200)
        return std::nullopt;
    // The server closes the connection after the body (Connection: close); the end of the stream ends the body.
    while (read_some(socket.get(), body, deadline)) {
    }
    // `read_some` gives false for the end of the stream and for a time-out alike; the clock tells
    // a whole body from one cut short.
    if (Clock::now() >= deadline)
        return std::nullopt;
    return body;
}

std::unique_ptr<WebSocket> WebSocket::open(int port, const std::string& path, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    Socket socket = connect_local(port, deadline);
    if (socket.get() < 0)
        return nullptr;
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + base64(random_bytes(16)) +
        "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!write_all(socket.get(), request, deadline))
        return nullptr;
    // The accept key proves the server understood WebSocket; a test talking to its own local target only needs
    // the switch itself.
    std::string rest;
    if (read_head(socket.get(), deadline, rest) != 101)
        return nullptr;
    // `release` gives up ownership, so the local Socket does not close the descriptor that the
    // WebSocket now holds.
    return std::unique_ptr<WebSocket>(new WebSocket(socket.release(), std::move(rest)));
}

WebSocket::~WebSocket() { close_socket(); }

void WebSocket::close_socket() {
    if (m_fd >= 0)
        ::close(m_fd);
    // With -1 in place a second call does nothing, such as the destructor's after an error already
    // closed the socket.
    m_fd = -1;
}

bool WebSocket::send_text(const std::string& text) { return send_frame(kText, text); }

bool WebSocket::send_frame(int opcode, const std::string& payload) {
    if (m_fd < 0)
        return false;
    std::string frame;
    frame += static_cast<char>(0x80 | opcode);  // FIN: every message goes in one frame
    const std::uint64_t size = payload.size();
    // The length takes 7 bits, or the marker 126 and two bytes, or 127 and eight bytes, highest
    // byte first. A payload of 200 bytes gives 0xFE 0x00 0xC8; the top bit of the first byte says
    // that a mask follows.
    if (size < 126) {
        frame += static_cast<char>(0x80 | size);
    } else if (size <= 0xFFFF) {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(size >> 8);
        frame += static_cast<char>(size & 0xFF);
    } else {
        frame += static_cast<char>(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += static_cast<char>((size >> shift) & 0xFF);
    }
    const std::string mask = random_bytes(4);
    frame += mask;
    for (std::size_t i = 0; i < payload.size(); ++i)
        frame += static_cast<char>(payload[i] ^ mask[i % 4]);
    if (write_all(m_fd, frame, Clock::now() + kRestOfFrame))
        return true;
    // Part of the frame may be out already, and the server would take anything sent later for its
    // remainder.
    close_socket();
    return false;
}

bool WebSocket::read_exact(std::string& out, std::size_t size, Clock::time_point deadline) {
    // When this fails, the bytes that did arrive stay in `m_pending`; on success, whatever lies
    // beyond `size` stays there for the next read.
    while (m_pending.size() < size) {
        if (m_fd < 0 || !read_some(m_fd, m_pending, deadline))
            return false;
    }
    out = m_pending.substr(0, size);
    m_pending.erase(0, size);
    return true;
}

std::optional<std::string> WebSocket::receive_text(std::chrono::milliseconds timeout) {
    const auto first_deadline = Clock::now() + timeout;
    std::string message;
    bool started = false;
    while (m_fd >= 0) {
        std::string head;
        // Waiting for a frame to begin may end with the caller's time-out; once it began, it is read whole.
        if (!read_exact(head, 1, started ? Clock::now() + kRestOfFrame : first_deadline)) {
            if (started || Clock::now() < first_deadline)
                close_socket();  // an error or a half-read message, not a quiet time-out
            return std::nullopt;
        }
        const auto rest_deadline = Clock::now() + kRestOfFrame;
        std::string bytes;
        if (!read_exact(bytes, 1, rest_deadline))
            break;
        const bool fin = (head[0] & 0x80) != 0;
        const int opcode = head[0] & 0x0F;
        const bool masked = (bytes[0] & 0x80) != 0;
        std::uint64_t size = static_cast<std::uint8_t>(bytes[0]) & 0x7F;
        if (size >= 126) {
            const std::size_t extra = size == 126 ? 2 : 8;
            if (!read_exact(bytes, extra, rest_deadline))
                break;
            size = 0;
            // The highest byte comes first, so 0x01 0x00 gives 1 * 256 + 0 = 256.
            for (char b : bytes)
                size = (size << 8) | static_cast<std::uint8_t>(b);
        }
        std::string mask;
        if (masked && !read_exact(mask, 4, rest_deadline))
            break;
        std::string payload;
        if (!read_exact(payload, static_cast<std::size_t>(size), rest_deadline))
            break;
        if (masked) {
            for (std::size_t i = 0; i < payload.size(); ++i)
                payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
        }
        if (opcode == kPing) {
            // A pong carries the ping's payload back. Pings may arrive between the fragments of a
            // message, so `message` and `started` stay as they are.
            send_frame(kPong, payload);
            continue;
        }
        if (opcode == kPong)
            continue;
        if (opcode == kClose)
            break;
        if (opcode == kText || opcode == kContinuation) {
            // From here on, a missing next frame counts as a half-read message and closes the
            // socket, where before it was a plain time-out.
            started = true;
            message += payload;
            if (fin)
                return message;
            continue;
        }
        break;  // binary frames are not part of the protocols spoken here
    }
    // A close frame, an unexpected opcode and a frame cut short all end here, since no further
    // message can be read from the stream.
    close_socket();
    return std::nullopt;
}

}  // namespace vortixa::integration
