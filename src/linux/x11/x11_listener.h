#pragma once

#include "input/input_snapshot.h"
#include "input/mouse_listener.h"
#include "linux/escape_hold.h"
#include "linux/x11/x11_synthetic_clicks.h"

#include <functional>
#include <memory>
#include <string>

namespace vortixa::linux_backend {

/// The global mouse listener on X11. Each pass opens its own connection (XCB: errors arrive as values, no
/// process-wide error handler is involved, and a lost server ends the pass instead of the process) and takes
/// passive grabs of the right, middle and side (8, 9) buttons on the root window, in synchronous pointer mode, for
/// every combination of Shift, Control, Alt and Super (and the lock modifiers): the pointer then stays frozen at each
/// press until the listener answers, swallowing the press (AsyncPointer, the press starts an active grab that
/// delivers the drags, left clicks and the release) or handing it on as if never grabbed (ReplayPointer). While a
/// swallowed press is held, and while screen drawing has taken Escape (`escape_hold`), Escape is grabbed too. The grabs
/// the configured triggers need must be granted; the other combinations (which let a changed trigger take effect at its
/// next press) are taken where free.
class X11MouseListener final : public input::MouseEventSource {
public:
    using SnapshotSource = std::function<std::shared_ptr<const input::InputSnapshot>()>;

    /// `snapshot` is read on the listener thread and must never wait. `display_name` empty: the environment's
    /// DISPLAY. `escape_hold` none: Escape only during strokes.
    X11MouseListener(SnapshotSource snapshot, std::shared_ptr<SyntheticClickLedger> ledger,
                     std::string display_name = {}, std::shared_ptr<EscapeHold> escape_hold = {});

    Error listen(const input::MouseCallback& callback, std::stop_token stop) override;

private:
    SnapshotSource m_snapshot;
    std::shared_ptr<SyntheticClickLedger> m_ledger;
    std::string m_display_name;
    std::shared_ptr<EscapeHold> m_escape_hold;
};

}  // namespace vortixa::linux_backend
