#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace kiv::shell {

// Owns one reference of a GObject; the last owner drops it.
template <class T> class GRef {
  public:
    GRef() = default;
    // Adopts a reference the caller already owns (a `_new` result).
    static GRef adopt(T* p) {
        GRef r;
        r.m_ptr = p;
        return r;
    }
    // Takes a new reference of a borrowed pointer.
    static GRef ref(T* p) {
        GRef r;
        r.m_ptr = p ? static_cast<T*>(g_object_ref(p)) : nullptr;
        return r;
    }
    GRef(const GRef& o) : m_ptr(o.m_ptr ? static_cast<T*>(g_object_ref(o.m_ptr)) : nullptr) {}
    GRef(GRef&& o) noexcept : m_ptr(std::exchange(o.m_ptr, nullptr)) {}
    GRef& operator=(GRef o) noexcept {
        std::swap(m_ptr, o.m_ptr);
        return *this;
    }
    ~GRef() {
        if (m_ptr)
            g_object_unref(m_ptr);
    }
    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    T* release() { return std::exchange(m_ptr, nullptr); }

  private:
    T* m_ptr = nullptr;
};

// Owns a g_malloc'ed block (strings from GLib mostly).
template <class T> struct GFreeDeleter {
    void operator()(T* p) const { g_free(p); }
};
template <class T> using GUnique = std::unique_ptr<T, GFreeDeleter<T>>;

// Owns a GError.
struct GErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

} // namespace kiv::shell
