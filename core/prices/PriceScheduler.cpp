#include "prices/PriceScheduler.h"

void runPriceScheduler(const PriceSchedulerHooks& hooks) {
    using namespace std::chrono_literals;
    for (;;) {
        for (std::int32_t waited = 0; waited < hooks.interval(); ++waited) {
            if (hooks.stopRequested() || !hooks.sleep(1000ms))
                return;
        }
        if (hooks.refreshRequested()) {
            if (hooks.stopRequested() || !hooks.sleep(1000ms))
                return;
            continue;
        }
        if (hooks.stopRequested())
            return;
        hooks.runPass();
    }
}
