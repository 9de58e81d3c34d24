#include "linux/evdev/relative_pointer.h"

#include <algorithm>
#include <chrono>

namespace vortixa::evdev {
namespace {

/// Enough for the reports that arrive late: a mouse at 1000 Hz moves 256 times in a quarter of a second.
constexpr size_t kRecentMoves = 256;

}  // namespace

RelativePointer::RelativePointer()
    : m_clock([] {
          // steady_clock is CLOCK_MONOTONIC on Linux.
          const auto now = std::chrono::steady_clock::now().time_since_epoch();
          return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
      }) {}

void RelativePointer::set_bounds(std::optional<Bounds> bounds) {
    m_bounds = bounds;
    if (m_bounds && !m_placed)
        m_position = {(m_bounds->left + m_bounds->right) / 2, (m_bounds->top + m_bounds->bottom) / 2};
    clamp();
}

void RelativePointer::place(gesture::GesturePoint at) {
    m_position = at;
    m_placed = true;
    clamp();
}

void RelativePointer::place_at(gesture::GesturePoint at, std::uint32_t time) {
    // The latest position followed by then (times wrap around after 49 days: compared as differences).
    const Sample* then = nullptr;
    for (const auto& sample : m_recent) {
        if (static_cast<std::int32_t>(sample.time - time) > 0)
            break;
        then = &sample;
    }
    if (!then && !m_recent.empty())
        then = &m_recent.front();
    if (!then) {
        place(at);
        return;
    }
    const double dx = at.x - then->position.x;
    const double dy = at.y - then->position.y;
    for (auto& sample : m_recent) {
        sample.position.x += dx;
        sample.position.y += dy;
    }
    m_position.x += dx;
    m_position.y += dy;
    m_placed = true;
    clamp();
}

void RelativePointer::move(int dx, int dy) {
    m_position.x += dx;
    m_position.y += dy;
    clamp();
    m_recent.push_back({m_clock(), m_position});
    if (m_recent.size() > kRecentMoves)
        m_recent.pop_front();
}

void RelativePointer::clamp() {
    if (!m_bounds || m_bounds->right <= m_bounds->left || m_bounds->bottom <= m_bounds->top)
        return;
    m_position.x = std::clamp(m_position.x, m_bounds->left, m_bounds->right - 1);
    m_position.y = std::clamp(m_position.y, m_bounds->top, m_bounds->bottom - 1);
}

}  // namespace vortixa::evdev
