#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>

namespace vortixa {

/// A first-in first-out queue between threads, unbounded unless given a capacity. `push` never waits for a consumer
/// (it only takes the short internal lock), so the input path may use it; `pop` waits for an item. Any thread.
template <typename T>
class BlockingQueue {
public:
    BlockingQueue() = default;
    /// A queue that holds at most `capacity` items: a push beyond them drops the new item.
    explicit BlockingQueue(std::size_t capacity) : m_capacity(capacity) {}

    /// Queues an item; false (and nothing queued) once the queue is closed or full, so a gone or slow receiver
    /// costs the sender nothing.
    bool push(T item) {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed || m_items.size() >= m_capacity)
                return false;
            m_items.push_back(std::move(item));
        }
        m_ready.notify_one();
        return true;
    }

    /// Waits for the next item. After `close`, hands out what is still queued, then answers nothing.
    std::optional<T> pop() {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_items.empty() || m_closed; });
        if (m_items.empty())
            return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }

    /// The item at the front without waiting, if any.
    std::optional<T> try_pop() {
        std::lock_guard lock(m_mutex);
        if (m_items.empty())
            return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }

    void close() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<T> m_items;
    std::size_t m_capacity = std::numeric_limits<std::size_t>::max();
    bool m_closed = false;
};

}  // namespace vortixa
