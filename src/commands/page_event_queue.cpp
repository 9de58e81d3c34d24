/*
 * Holds events for a page until it listens for them, dropping or merging those that a newer event
 * makes pointless. `push` does the thinning, and `take_batch` hands out what the page can hear and
 * marks it as in flight. No further batch leaves until `delivered` or `restart` is called. These
 * methods take no lock, so calls must not overlap.
 */
#include "commands/page_event_queue.h"

#include <algorithm>
#include <string_view>

namespace vortixa::commands {
namespace {

constexpr std::string_view kProgress = "gesture-progress";
constexpr std::string_view kCard = "gesture-hud";
constexpr std::string_view kSurface = "overlay-surface";

// An empty answer stands for other events and malformed payloads; it matches no phase test, so the
// phase-based drops leave such events alone.
std::string phase_of(const PageEvent& event) {
    if (event.name != kProgress || !event.payload.is_object())
        return {};
    const auto phase = event.payload.find("phase");
    return phase != event.payload.end() && phase->is_string() ? phase->get<std::string>() : std::string();
}

bool is_gesture_phase(std::string_view phase) {
    return phase == "start" || phase == "update" || phase == "end" || phase == "cancel";
}

bool is_drawn_stroke_phase(std::string_view phase) {
    return phase == "draw-start" || phase == "draw-update" || phase == "draw-end" || phase == "draw-clear";
}

bool is_drawing_phase(std::string_view phase) { return is_drawn_stroke_phase(phase) || phase == "draw-exit"; }

/// The phase an update may join: the start or update of the same stroke.
bool joins(std::string_view update, std::string_view earlier) {
    if (update == "update")
        return earlier == "start" || earlier == "update";
    // The caller passes only the two update phases, so what remains here is "draw-update".
    return earlier == "draw-start" || earlier == "draw-update";
}

template <typename Predicate>
void drop_waiting(std::deque<PageEvent>& waiting, Predicate predicate) {
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(), predicate), waiting.end());
}

}  // namespace

void PageEventQueue::push(PageEvent event) {
    if (event.name == kProgress) {
        push_progress(std::move(event));
        return;
    }
    // The overlay tells its page of every hide with a new surface: every card shown before it is gone.
    const bool ends_cards = event.name == kSurface;
    // The newest event of a name replaces the waiting one and goes to the back. With a card and a
    // surface waiting, a new surface removes both and waits alone.
    drop_waiting(m_waiting, [&](const PageEvent& waiting) {
        return waiting.name == event.name || (ends_cards && waiting.name == kCard);
    });
    m_waiting.push_back(std::move(event));
}

void PageEventQueue::push_progress(PageEvent event) {
    const std::string phase = phase_of(event);
    if (phase == "update" || phase == "draw-update") {
        // Searches from the back for the newest progress event; events of other names in between
        // do not prevent a merge.
        auto last = std::find_if(m_waiting.rbegin(), m_waiting.rend(),
                                 [](const PageEvent& waiting) { return waiting.name == kProgress; });
        // A phase was found in both events, so both payloads are objects and can be indexed by
        // key. Missing points read as null, and the update is then queued on its own.
        if (last != m_waiting.rend() && joins(phase, phase_of(*last)) && last->payload["points"].is_array() &&
            event.payload["points"].is_array()) {
            auto& points = last->payload["points"];
            // Only the points carry over and the earlier phase stays: a start with 1 point
            // followed by updates with 2 and 3 becomes one start with 6.
            for (auto& point : event.payload["points"])
                points.push_back(std::move(point));
            return;
        }
    } else if (phase == "start") {
        // A new stroke makes earlier strokes and cards stale, but drawing phases stay queued.
        drop_waiting(m_waiting, [](const PageEvent& waiting) {
            return waiting.name == kCard || is_gesture_phase(phase_of(waiting));
        });
    } else if (phase == "draw-clear") {
        // A waiting "draw-exit" is kept, since it is not a drawn-stroke phase.
        drop_waiting(m_waiting, [](const PageEvent& waiting) { return is_drawn_stroke_phase(phase_of(waiting)); });
    } else if (phase == "draw-exit") {
        drop_waiting(m_waiting, [](const PageEvent& waiting) { return is_drawing_phase(phase_of(waiting)); });
    }
    m_waiting.push_back(std::move(event));
}

void PageEventQueue::listening(const std::string& name) { m_listening.insert(name); }

std::vector<PageEvent> PageEventQueue::take_batch() {
    std::vector<PageEvent> batch;
    if (m_in_flight)
        return batch;
    // The partition is stable, so both halves keep their arrival order: from a, b, c with no
    // listener for b, the batch is a, c and b goes on waiting.
    auto held = std::stable_partition(m_waiting.begin(), m_waiting.end(),
                                      [&](const PageEvent& event) { return m_listening.count(event.name) != 0; });
    batch.assign(std::make_move_iterator(m_waiting.begin()), std::make_move_iterator(held));
    m_waiting.erase(m_waiting.begin(), held);
    // An empty batch must not count as in flight, or the queue would wait for a delivery that was
    // never sent.
    m_in_flight = !batch.empty();
    return batch;
}

void PageEventQueue::delivered() { m_in_flight = false; }

// Waiting events are kept and go out once their names are registered again.
void PageEventQueue::restart() {
    m_listening.clear();
    m_in_flight = false;
}

}  // namespace vortixa::commands
