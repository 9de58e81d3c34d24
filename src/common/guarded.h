#pragma once

#include "common/result.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>

namespace vortixa {

/// The error text every command answers when a lock is damaged.
inline constexpr const char* kPoisonedLockMessage = "poisoned lock: another task failed inside";

/// A value behind a mutex that remembers a failed holder: when an exception leaves a critical section, the value
/// may be half changed, so the guard marks itself damaged for good. Later holders learn it from `lock()` (commands
/// answer `kPoisonedLockMessage`) or fall back to a default through `read_or` (start-up and background readers).
template <typename T>
class Guarded {
public:
    /// Exclusive access for the lifetime of this object. Leaving its scope by an exception damages the guard.
    class Lock {
    public:
        Lock(Lock&& other) noexcept
            : m_owner(std::exchange(other.m_owner, nullptr)),
              m_lock(std::move(other.m_lock)),
              m_exceptions_at_entry(other.m_exceptions_at_entry) {}
        Lock& operator=(Lock&&) = delete;
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

        ~Lock() {
            if (m_owner && std::uncaught_exceptions() > m_exceptions_at_entry)
                m_owner->m_damaged.store(true);
        }

        T& operator*() const { return m_owner->m_value; }
        T* operator->() const { return &m_owner->m_value; }

    private:
        friend class Guarded;
        Lock(Guarded& owner, std::unique_lock<std::mutex> lock)
            : m_owner(&owner), m_lock(std::move(lock)), m_exceptions_at_entry(std::uncaught_exceptions()) {}

        Guarded* m_owner;
        std::unique_lock<std::mutex> m_lock;
        int m_exceptions_at_entry;
    };

    Guarded() = default;
    explicit Guarded(T value) : m_value(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    /// Waits for the mutex. Fails with `kPoisonedLockMessage` (and holds nothing) when the guard is damaged.
    Result<Lock> lock() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_damaged.load())
            return make_error(ErrorCode::PoisonedLock, kPoisonedLockMessage);
        return Lock(*this, std::move(lock));
    }

    /// Runs `read` on the value under the mutex and returns its result, or `fallback` when the guard is damaged.
    template <typename Fallback, typename Read>
    auto read_or(Fallback&& fallback, Read&& read) {
        using R = std::decay_t<std::invoke_result_t<Read, const T&>>;
        auto locked = lock();
        if (!locked)
            return R(std::forward<Fallback>(fallback));
        return R(read(static_cast<const T&>(**locked)));
    }

    bool is_damaged() const { return m_damaged.load(); }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_damaged{false};
    T m_value{};
};

}  // namespace vortixa
