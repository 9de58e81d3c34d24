#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace vortixa::linux_backend {

/// Owns one reference to a GObject. `adopt` takes over a reference the caller already owns (a `_new` result);
/// `retain` adds one. Moving transfers the reference; destruction drops it.
template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    static GObjectPtr retain(T* object) {
        if (object)
            g_object_ref(object);
        return GObjectPtr(object);
    }

    GObjectPtr(const GObjectPtr& other) : m_object(other.m_object) {
        if (m_object)
            g_object_ref(m_object);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~GObjectPtr() {
        if (m_object)
            g_object_unref(m_object);
    }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    explicit GObjectPtr(T* object) : m_object(object) {}
    T* m_object = nullptr;
};

/// Frees a GLib string or buffer.
struct GFreeDeleter {
    void operator()(void* memory) const { g_free(memory); }
};

/// Frees a GError.
struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

/// Receives a GError through the usual out-parameter and owns it afterwards.
class GErrorSlot {
public:
    GErrorSlot() = default;
    GErrorSlot(const GErrorSlot&) = delete;
    GErrorSlot& operator=(const GErrorSlot&) = delete;
    ~GErrorSlot() {
        if (m_raw)
            g_error_free(m_raw);
    }

    GError** out() { return &m_raw; }
    GErrorPtr take() { return GErrorPtr(std::exchange(m_raw, nullptr)); }
    /// The error's message, or "unknown error" when none was set.
    const char* message() const { return m_raw && m_raw->message ? m_raw->message : "unknown error"; }

private:
    GError* m_raw = nullptr;
};

/// Drops a GBytes reference.
struct GBytesDeleter {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

}  // namespace vortixa::linux_backend
