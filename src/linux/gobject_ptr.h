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

/// One signal handler, disconnected when this object goes away. It holds a reference to the instance, so the
/// instance outlives the connection. Empty (default-constructed) connections do nothing.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data)
        : m_instance(GObjectPtr<GObject>::retain(G_OBJECT(instance))),
          m_handler(g_signal_connect(instance, signal, callback, data)) {}
    SignalConnection(SignalConnection&& other) noexcept
        : m_instance(std::move(other.m_instance)), m_handler(std::exchange(other.m_handler, 0)) {}
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        disconnect();
        m_instance = std::move(other.m_instance);
        m_handler = std::exchange(other.m_handler, 0);
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    ~SignalConnection() { disconnect(); }

private:
    void disconnect() {
        if (m_instance && m_handler != 0)
            g_signal_handler_disconnect(m_instance.get(), m_handler);
        m_handler = 0;
    }

    GObjectPtr<GObject> m_instance;
    gulong m_handler = 0;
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
