#include "overlay/drawing_toolbar.h"

namespace vortixa::overlay {

gesture::GesturePoint toolbar_origin(const std::optional<Rect>& display) {
    if (!display)
        return {932.0, 1002.0};
    return {display->x + (display->width - kToolbarWidth) / 2.0, display->y + display->height - 78.0};
}

}  // namespace vortixa::overlay
