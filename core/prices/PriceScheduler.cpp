#include "prices/PriceScheduler.h"

#include <exception>
#include <optional>

namespace {

// Runs one pass; a pass that throws (a failure carried back from the window thread, memory
// running out) is reported instead of ending the scheduler's thread, which would leave the
// prices unrefreshed for the rest of the run.
class GuardedPass {
public:
    explicit GuardedPass(const PriceSchedulerHooks& hooks) : m_hooks(hooks) {}

    void run() {
        std::optional<std::string> failure;
        try {
            m_hooks.runPass();
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "The price refresh failed.";
        }
        if (!failure) {
            m_lastFailure.reset();
            return;
        }
        // The same fault most often comes back at every pass: one box says it.
        if (m_lastFailure == failure)
            return;
        m_lastFailure = failure;
        if (m_hooks.reportFailure)
            m_hooks.reportFailure(*failure);
    }

private:
    const PriceSchedulerHooks& m_hooks;
    std::optional<std::string> m_lastFailure;
};

} // namespace

void runPriceScheduler(const PriceSchedulerHooks& hooks) {
    using namespace std::chrono_literals;
    GuardedPass pass(hooks);
    std::int32_t waited = 0;
    for (;;) {
        if (hooks.stopRequested())
            return;
        if (hooks.takePassRequest && hooks.takePassRequest()) {
            pass.run();
            continue;
        }
        if (waited < hooks.interval()) {
            if (!hooks.sleep(1000ms))
                return;
            ++waited;
            continue;
        }
        waited = 0;
        if (hooks.refreshRequested()) {
            if (!hooks.sleep(1000ms))
                return;
            continue;
        }
        pass.run();
    }
}
