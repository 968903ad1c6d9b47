/*
 * Two move-only owners of Win32 handles that close what they hold when reset, reassigned or
 * destroyed. UniqueHandle counts both null and INVALID_HANDLE_VALUE as empty and closes only a
 * handle that is neither. UniqueKey is filled through out(), which hands a registry call the slot
 * to write its key into.
 */
#pragma once

#include <windows.h>

#include <utility>

namespace kiv::platform::windows {

// Owns a kernel handle (process, thread, file) and closes it once.
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : m_handle(h) {}
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.release()) {}
    // Self-move is harmless: release() empties this object first, so reset() closes nothing and
    // stores the same handle back.
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return m_handle; }
    // Failing file calls answer INVALID_HANDLE_VALUE and others answer null, so both count as no
    // handle.
    explicit operator bool() const { return m_handle && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE release() { return std::exchange(m_handle, nullptr); }
    void reset(HANDLE h = nullptr) {
        if (*this)
            CloseHandle(m_handle);
        m_handle = h;
    }

  private:
    HANDLE m_handle = nullptr;
};

// Owns an open registry key.
class UniqueKey {
  public:
    UniqueKey() = default;
    UniqueKey(UniqueKey&& other) noexcept : m_key(std::exchange(other.m_key, nullptr)) {}
    UniqueKey& operator=(UniqueKey&& other) noexcept {
        reset();
        m_key = std::exchange(other.m_key, nullptr);
        return *this;
    }
    UniqueKey(const UniqueKey&) = delete;
    UniqueKey& operator=(const UniqueKey&) = delete;
    ~UniqueKey() { reset(); }

    HKEY get() const { return m_key; }
    // The held key is closed first, so a call writing a new key here can't leak the old one.
    HKEY* out() {
        reset();
        return &m_key;
    }
    void reset() {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }

  private:
    HKEY m_key = nullptr;
};

} // namespace kiv::platform::windows
