#pragma once

#include <mutex>
#include <optional>
#include <utility>

// The values of one request, handed from the window thread, where the user gave them, to the
// worker that carries the request out. The values travel with the request: nothing the user
// changes in the window meanwhile, and no other request, can alter them.
template <class Values> class PendingRequest {
public:
    void put(Values values) {
        std::lock_guard lock(m_mutex);
        m_values = std::move(values);
    }

    // The values put last, once; nullopt when none is waiting.
    std::optional<Values> take() {
        std::lock_guard lock(m_mutex);
        std::optional<Values> taken = std::move(m_values);
        m_values.reset();
        return taken;
    }

private:
    std::mutex m_mutex;
    std::optional<Values> m_values;
};
