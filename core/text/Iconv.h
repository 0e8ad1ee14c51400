#pragma once

#include <iconv.h>

#include <utility>

// Owns one iconv conversion descriptor and closes it when it goes out of scope.
class Iconv {
public:
    Iconv(const char* toCode, const char* fromCode) : m_cd(iconv_open(toCode, fromCode)) {}
    ~Iconv() {
        if (isOpen())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    Iconv(Iconv&& other) noexcept : m_cd(std::exchange(other.m_cd, kClosed)) {}
    Iconv& operator=(Iconv&& other) noexcept {
        std::swap(m_cd, other.m_cd);
        return *this;
    }

    // False when iconv does not know one of the two names.
    bool isOpen() const { return m_cd != kClosed; }
    iconv_t get() const { return m_cd; }

private:
    static inline const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);
    iconv_t m_cd;
};
