#pragma once

#include <mutex>
#include <string>
#include <string_view>

// A text that one thread writes while others read it whole (the login, the account settings).
// Every read is a copy taken under the lock, so a reader never sees half of a new value.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string initial) : m_text(std::move(initial)) {}
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    std::string get() const {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    void set(std::string_view text) {
        std::lock_guard lock(m_mutex);
        m_text.assign(text);
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};
