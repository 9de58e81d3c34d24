#pragma once

#include "common/blocking_queue.h"
#include "input/mouse_listener.h"
#include "linux/x11/x11_synthetic_clicks.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

struct _XDisplay;

namespace vortixa::linux_backend {

/// Posts the plain clicks of presses that never became strokes: XTest moves the pointer to where the listener
/// swallowed the press, presses and releases the button there and puts the pointer back where the user left it.
/// Each press is announced in the ledger first, so the listener hands it on instead of capturing it. Clicks are
/// posted in order from a thread of the replayer's own, over its own X connection (opened again after a lost
/// display).
class X11ClickReplayer final : public input::ClickReplayer {
public:
    /// `display_name` empty: the DISPLAY of the environment.
    X11ClickReplayer(std::shared_ptr<SyntheticClickLedger> ledger, std::string display_name = {});
    /// Posts what is still queued, then joins the thread.
    ~X11ClickReplayer() override;
    X11ClickReplayer(const X11ClickReplayer&) = delete;
    X11ClickReplayer& operator=(const X11ClickReplayer&) = delete;

    /// Queues a click of `button` (middle, a side button, or the right button for any other) at the held press and
    /// returns at once. Any thread.
    void replay_click(MouseButton button) override;

private:
    struct Click {
        int button;
        int x;
        int y;
    };
    void run();
    void post(const Click& click);

    struct DisplayCloser {
        void operator()(::_XDisplay* display) const;
    };
    std::unique_ptr<::_XDisplay, DisplayCloser> m_display;  // replayer thread only
    std::atomic<bool> m_display_lost{false};

    std::shared_ptr<SyntheticClickLedger> m_ledger;
    std::string m_display_name;
    BlockingQueue<Click> m_clicks;
    std::thread m_thread;
};

}  // namespace vortixa::linux_backend
