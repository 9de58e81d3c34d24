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

/// One signal handler, disconnected when this object goes away. It watches the instance through a weak reference:
/// it never keeps the instance alive, and once the instance is finalized (which drops its handlers) there is
/// nothing left to disconnect. Empty (default-constructed) connections do nothing.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data)
        : m_instance(std::make_unique<GWeakRef>()), m_handler(g_signal_connect(instance, signal, callback, data)) {
        g_weak_ref_init(m_instance.get(), instance);
    }
    SignalConnection(SignalConnection&& other) noexcept
        : m_instance(std::move(other.m_instance)), m_handler(std::exchange(other.m_handler, 0)) {}
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            m_instance = std::move(other.m_instance);
            m_handler = std::exchange(other.m_handler, 0);
        }
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    ~SignalConnection() { disconnect(); }

    /// Disconnects now; later calls do nothing.
    void disconnect() {
        if (!m_instance)
            return;
        if (gpointer instance = g_weak_ref_get(m_instance.get())) {
            // A widget destroyed while others still hold it has dropped its handlers in dispose but is not yet
            // finalized, so the weak reference still answers.
            if (m_handler != 0 && g_signal_handler_is_connected(instance, m_handler))
                g_signal_handler_disconnect(instance, m_handler);
            g_object_unref(instance);
        }
        g_weak_ref_clear(m_instance.get());
        m_instance.reset();
        m_handler = 0;
    }

private:
    std::unique_ptr<GWeakRef> m_instance;  // on the heap: a GWeakRef cannot move
    gulong m_handler = 0;
};

/// One GLib source attached to the default main context (a timeout, an idle or a Unix-signal handler), removed
/// when this object goes away or is reset. Its callback must end the source through `finished` when it returns
/// G_SOURCE_REMOVE, so that the id is not removed twice. Main thread only.
class SourceId {
public:
    SourceId() = default;
    explicit SourceId(guint id) : m_id(id) {}
    SourceId(SourceId&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
    SourceId& operator=(SourceId&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.m_id, 0));
        return *this;
    }
    SourceId(const SourceId&) = delete;
    SourceId& operator=(const SourceId&) = delete;
    ~SourceId() { reset(); }

    bool active() const { return m_id != 0; }
    /// Removes the source still attached, and holds `id` instead.
    void reset(guint id = 0) {
        if (m_id != 0)
            g_source_remove(m_id);
        m_id = id;
    }
    /// The source ends by itself (its callback returns G_SOURCE_REMOVE): forgets it without removing it.
    void finished() { m_id = 0; }

private:
    guint m_id = 0;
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
