/*
 * Tests a queue that keeps events for a page until the page listens for their names, then hands
 * them over in batches. The cycle is push, take_batch, delivered: while one batch is out, further
 * takes return nothing and waiting events are merged or dropped when newer ones replace them. A
 * restart forgets both the batch in flight and the names listened for. The helpers build events
 * with numbered points and turn batches into short texts, so one comparison covers content,
 * merging and order.
 */
#include "commands/page_event_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortixa::commands {
namespace {

/// A progress event with `count` points starting at x = `first`.
PageEvent progress(const std::string& phase, int count = 0, int first = 0) {
    // The numbered x values show where points ended up after merging: a start with 0 and 1 joined
    // by an update with 2 reads "0,1,2,". With a count of 0 the array is still present but empty,
    // so describe() can read it.
    json::Json points = json::Json::array();
    for (int i = 0; i < count; ++i)
        points.push_back({{"x", first + i}, {"y", 0}});
    return {"gesture-progress", {{"phase", phase}, {"points", points}}};
}

// The number tells an older event from a newer one of the same name.
PageEvent named(const std::string& name, int value = 0) { return {name, {{"value", value}}}; }

/// "phase:x,x,x" for progress, "name=value" for anything else.
std::string describe(const PageEvent& event) {
    if (event.name != "gesture-progress")
        return event.name + "=" + std::to_string(event.payload["value"].get<int>());
    std::string text = event.payload["phase"].get<std::string>() + ":";
    for (const auto& point : event.payload["points"])
        text += std::to_string(point["x"].get<int>()) + ",";
    return text;
}

// Keeps the order of the batch, so comparing the lists also checks the order of delivery.
std::vector<std::string> describe(const std::vector<PageEvent>& batch) {
    std::vector<std::string> texts;
    for (const auto& event : batch)
        texts.push_back(describe(event));
    return texts;
}

using Texts = std::vector<std::string>;

// Strokes and drawings both travel as "gesture-progress" and differ only in their phase, so these
// four names cover the events most tests push.
void listen_to_overlay_events(PageEventQueue& queue) {
    for (const char* name : {"gesture-progress", "gesture-hud", "overlay-surface", "appearance-changed"})
        queue.listening(name);
}

// Everything is pushed before the page listens, so each case shows what the queue keeps while it
// waits.
TEST(PageEventQueue, HoldsEventsUntilThePageListensAndDeliversWhatIsStillCurrent) {
    struct Case {
        const char* name;
        std::vector<PageEvent> before_listening;
        Texts delivered;
    };
    // Updates are folded into the event that opened their stroke: a start with 0,1 and updates
    // with 2 and 3,4 leave as one start with five points. An end stays an event of its own. A
    // later event can cancel earlier ones, as draw-exit does to the four events before it. In the
    // appearance case value 1 is replaced by 2, which also moves behind the stroke.
    const Case cases[] = {
        {"a stroke in progress arrives whole, as one start",
         {progress("start", 2, 0), progress("update", 1, 2), progress("update", 2, 3)},
         {"start:0,1,2,3,4,"}},
        {"a finished stroke arrives with its card",
         {progress("start", 1), progress("update", 1, 1), progress("end"), named("gesture-hud", 1)},
         {"start:0,1,", "end:", "gesture-hud=1"}},
        {"a newer stroke drops the earlier one and its card",
         {progress("start", 1), progress("end"), named("gesture-hud", 1), progress("start", 1, 7),
          progress("update", 1, 8)},
         {"start:7,8,"}},
        {"a hide of the overlay ends the card shown before it",
         {named("gesture-hud", 1), named("overlay-surface", 2)},
         {"overlay-surface=2"}},
        {"a card after the hide stays",
         {named("overlay-surface", 2), named("gesture-hud", 3)},
         {"overlay-surface=2", "gesture-hud=3"}},
        {"the latest state of other events wins, after the rest",
         {named("appearance-changed", 1), progress("start", 1), named("appearance-changed", 2)},
         {"start:0,", "appearance-changed=2"}},
        {"drawn strokes keep their order; updates join their stroke",
         {progress("draw-start", 1), progress("draw-update", 1, 1), progress("draw-end", 1, 2),
          progress("draw-start", 1, 5), progress("draw-update", 1, 6)},
         {"draw-start:0,1,", "draw-end:2,", "draw-start:5,6,"}},
        {"clearing the drawing drops the strokes it erases",
         {progress("draw-start", 1), progress("draw-end", 1, 1), progress("draw-clear"), progress("draw-start", 1, 5)},
         {"draw-clear:", "draw-start:5,"}},
        {"leaving the drawing drops all of it, earlier exits too",
         {progress("draw-start", 1), progress("draw-exit"), progress("draw-start", 1, 3), progress("draw-clear"),
          progress("draw-exit")},
         {"draw-exit:"}},
        {"an update never joins a stroke of the other kind",
         {progress("draw-start", 1), progress("update", 1, 4)},
         {"draw-start:0,", "update:4,"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageEventQueue queue;
        for (const auto& event : c.before_listening)
            queue.push(event);
        // An empty take must not count as a batch in flight, or the take after listening would
        // return nothing as well.
        EXPECT_TRUE(queue.take_batch().empty()) << "the page listens to nothing yet";
        listen_to_overlay_events(queue);
        EXPECT_EQ(describe(queue.take_batch()), c.delivered);
        // The batch counts as in flight until delivered() is called, which this test never does.
        EXPECT_TRUE(queue.in_flight());
    }
}

TEST(PageEventQueue, SendsOneBatchAtATimeAndCoalescesWhileThePageIsBusy) {
    PageEventQueue queue;
    listen_to_overlay_events(queue);
    queue.push(progress("start", 1));
    // The start has now left the queue, so the updates that follow cannot join it and gather in an
    // event of their own.
    EXPECT_EQ(describe(queue.take_batch()), Texts{"start:0,"});

    // The page has not run the first batch (a stopped web process): a long stroke waits as one event.
    for (int i = 1; i <= 10000; ++i)
        queue.push(progress("update", 1, i));
    // Nothing is handed out because a batch is still in flight, not because the queue is empty;
    // the next line finds one event waiting.
    EXPECT_TRUE(queue.take_batch().empty());
    EXPECT_EQ(queue.waiting(), 1u);
    queue.push(progress("end"));
    queue.push(named("gesture-hud", 1));
    // A storm of strokes while stalled keeps only the latest one.
    for (int stroke = 0; stroke < 100; ++stroke) {
        // Each new start drops the stroke before it, the first one also dropping the long update
        // and end from above. The card pushed in each round is in turn dropped by the
        // overlay-surface event after it.
        queue.push(progress("start", 1, stroke));
        queue.push(progress("update", 1, 1000 + stroke));
        queue.push(progress("end"));
        queue.push(named("gesture-hud", stroke));
        queue.push(named("overlay-surface", stroke));
    }
    // What remains is the last start with its update merged in, its end, and the last
    // overlay-surface. For stroke 99 the points are 99 and 1000 + 99 = 1099.
    EXPECT_EQ(queue.waiting(), 3u);

    queue.delivered();
    EXPECT_EQ(describe(queue.take_batch()), (Texts{"start:99,1099,", "end:", "overlay-surface=99"}));
    queue.delivered();
    // With nothing waiting, the take returns an empty batch and must leave the queue free for the
    // next event.
    EXPECT_TRUE(queue.take_batch().empty());
    EXPECT_FALSE(queue.in_flight());
}

TEST(PageEventQueue, EventsOfNamesThePageIgnoresNeitherBlockNorPileUp) {
    PageEventQueue queue;
    // The page listens to one name only; the stroke, drawing and card events pushed below can
    // never be taken.
    queue.listening("language-changed");
    for (int stroke = 0; stroke < 50; ++stroke) {
        queue.push(progress("start", 1));
        queue.push(progress("end"));
        queue.push(progress("draw-start", 1));
        queue.push(progress("draw-exit"));
        queue.push(named("gesture-hud", stroke));
    }
    queue.push(named("language-changed", 4));
    EXPECT_EQ(describe(queue.take_batch()), Texts{"language-changed=4"});
    // Of the 250 events without a listener, at most the last stroke's start and end, one draw-exit
    // and one card may remain. The limit has to hold without any batch being taken in between.
    EXPECT_LE(queue.waiting(), 4u);
}

TEST(PageEventQueue, AReloadedPageListensAgainBeforeItGetsEvents) {
    PageEventQueue queue;
    listen_to_overlay_events(queue);
    queue.push(progress("start", 1));
    EXPECT_FALSE(queue.take_batch().empty());
    queue.restart();  // the batch in flight went with the old page
    EXPECT_FALSE(queue.in_flight());
    // The start was in the lost batch, so this update has nothing to join. It waits until the name
    // is listened for again and then arrives as a plain update, without the earlier point.
    queue.push(progress("update", 1, 1));
    EXPECT_TRUE(queue.take_batch().empty());
    queue.listening("gesture-progress");
    EXPECT_EQ(describe(queue.take_batch()), Texts{"update:1,"});
}

}  // namespace
}  // namespace vortixa::commands
