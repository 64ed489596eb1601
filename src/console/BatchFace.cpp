// A wait sleeps to its deadline a tenth of a second at a time, so that the ending signal
// is seen within one; with no keys to come, nothing else can end it.
#include "console/BatchFace.h"

#include <time.h>

#include <algorithm>

#include "base/Ending.h"

namespace norvella {
namespace {

constexpr int64_t kNapMs = 100;

int64_t ClockMs(clockid_t clock) {
  struct timespec now;
  ::clock_gettime(clock, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

void BatchFace::TakeKeys(std::deque<KeyString>&) {
  EndIfSignalled();
}

void BatchFace::WaitForKeys(std::deque<KeyString>&, int64_t deadlineMs) {
  for (int64_t now = MonotonicMs(); now < deadlineMs; now = MonotonicMs()) {
    EndIfSignalled();
    const int64_t nap = std::min(kNapMs, deadlineMs - now);
    const struct timespec pause = {static_cast<time_t>(nap / 1000), static_cast<long>(nap % 1000) * 1000000};
    ::nanosleep(&pause, nullptr);
  }
  EndIfSignalled();
}

int64_t BatchFace::MonotonicMs() {
  return ClockMs(CLOCK_MONOTONIC);
}

LocalTime BatchFace::Now() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  ::localtime_r(&now.tv_sec, &local);
  return LocalTime{local.tm_year + 1900,
                   local.tm_mon + 1,
                   local.tm_mday,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   static_cast<int>(now.tv_nsec / 1000000)};
}

}  // namespace norvella
