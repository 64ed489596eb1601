/*
 * Reads the monotonic and the real-time clock and cuts both to whole milliseconds.
 */
#include "console/SystemClock.h"

#include <time.h>

namespace norvella {

int64_t SystemMonotonicMs() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // 5 s and 250999999 ns give 5250.
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

LocalTime SystemLocalTime() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  ::localtime_r(&now.tv_sec, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the additions.
  return LocalTime{local.tm_year + 1900,
                   local.tm_mon + 1,
                   local.tm_mday,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   static_cast<int>(now.tv_nsec / 1000000)};
}

}  // namespace norvella
