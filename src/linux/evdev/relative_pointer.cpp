#include "linux/evdev/relative_pointer.h"

#include <algorithm>

namespace vortixa::evdev {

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

void RelativePointer::move(int dx, int dy) {
    m_position.x += dx;
    m_position.y += dy;
    clamp();
}

void RelativePointer::clamp() {
    if (!m_bounds || m_bounds->right <= m_bounds->left || m_bounds->bottom <= m_bounds->top)
        return;
    m_position.x = std::clamp(m_position.x, m_bounds->left, m_bounds->right - 1);
    m_position.y = std::clamp(m_position.y, m_bounds->top, m_bounds->bottom - 1);
}

}  // namespace vortixa::evdev
