#pragma once

#include "common/json_reading.h"

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace vortixa::commands {

/// One native event for a page.
struct PageEvent {
    std::string name;
    json::Json payload;
};

/// The events on their way to one page. A page gets an event only once it has said that it listens to that name
/// (events sent while it loads wait here), and only one batch at a time: while the page has not yet run the batch
/// in flight (it is busy, or its process is stopped), new events wait and coalesce, so that a stalled page costs a
/// bounded amount of memory and never holds up the sender. Coalescing keeps what the page would show:
/// - a trail point update joins the stroke start or update waiting before it, so the trail stays whole;
/// - a new stroke drops the waiting events of earlier strokes and their result cards, which it makes stale;
/// - clearing or leaving the drawing drops the drawing's waiting strokes it erases;
/// - a new overlay surface (the overlay hid) drops the waiting cards, which are no longer current;
/// - any other event replaces a waiting event of the same name (the latest state wins).
/// Not thread-safe: one owner (the main thread).
class PageEventQueue {
public:
    void push(PageEvent event);
    /// The page now listens to `name`; events of that name waiting for it become deliverable.
    void listening(const std::string& name);
    /// The events to send now, in order, when no batch is in flight; they become the batch in flight. Empty when
    /// there is nothing to send or a batch is still in flight.
    std::vector<PageEvent> take_batch();
    /// The page has run the batch in flight.
    void delivered();
    /// The page is loading again (or its process ended): it listens to nothing yet and no batch is in flight.
    /// Waiting events are kept for the new page.
    void restart();

    bool in_flight() const { return m_in_flight; }
    size_t waiting() const { return m_waiting.size(); }

private:
    void push_progress(PageEvent event);

    std::set<std::string> m_listening;
    std::deque<PageEvent> m_waiting;
    bool m_in_flight = false;
};

}  // namespace vortixa::commands
