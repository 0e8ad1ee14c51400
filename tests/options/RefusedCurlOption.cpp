// The one definition of curl_easy_setopt in this program. The transport is linked statically
// into it, so its calls come here; everything but the refused option goes on to libcurl.
#define CURL_DISABLE_TYPECHECK
#include "RefusedCurlOption.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>

namespace {

constexpr int kNone = -1;
std::atomic<int> g_refused{kNone};
std::atomic<int> g_refusals{0};

using SetOption = CURLcode (*)(CURL*, CURLoption, ...);

SetOption libcurlsOwn() {
    static const SetOption own = reinterpret_cast<SetOption>(dlsym(RTLD_NEXT, "curl_easy_setopt"));
    return own;
}

} // namespace

void refuseCurlOption(CURLoption option) {
    g_refusals = 0;
    g_refused = static_cast<int>(option);
}

void refuseNoCurlOption() {
    g_refused = kNone;
}

int curlOptionRefusals() {
    return g_refusals.load();
}

// Every option value is a long, a pointer or a curl_off_t, each passed in one 64-bit slot, so
// one word carries any of them on.
extern "C" CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    va_list arguments;
    va_start(arguments, option);
    void* value = va_arg(arguments, void*);
    va_end(arguments);
    if (static_cast<int>(option) == g_refused.load()) {
        ++g_refusals;
        return CURLE_UNKNOWN_OPTION;
    }
    return libcurlsOwn()(handle, option, value);
}
