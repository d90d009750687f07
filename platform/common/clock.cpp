/*
 * Hands out the program's current clock through one global pointer that is never null.
 */
#include "platform/common/clock.h"

namespace velmora {

namespace {
SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;
} // namespace

Clock& Clock::instance() {
    return *g_clock;
}

void Clock::setInstance(Clock* clock) {
    g_clock = clock ? clock : &g_systemClock;
}

} // namespace velmora
