#pragma once

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#define VEMLO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMLO_LEAK_CHECKED 1
#endif
#endif

#ifdef VEMLO_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

// Gives up an object that a thread which missed its join deadline may still use: it is never
// freed, so nothing that thread does later can reach freed memory. It stays the process's until
// the process ends; a sanitizer build's leak check is told that this is meant, and still checks
// everything else.
template <class T> void leaveToProcessEnd(std::unique_ptr<T> object) {
    T* left = object.release();
#ifdef VEMLO_LEAK_CHECKED
    __lsan_ignore_object(left);
#else
    (void)left;
#endif
}
