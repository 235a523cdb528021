/*
 * Reads a monotonic millisecond count for timing, unaffected by changes to the wall clock.
 */
#include "platform/clock.h"

#include <chrono>

int64_t ClockMilliseconds() {
  using namespace std::chrono;
  // Only differences between readings mean anything, since the steady clock's epoch is
  // unspecified.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
