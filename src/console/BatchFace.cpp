// A wait sleeps to its deadline a tenth of a second at a time, so that the ending signal
// is seen within one; with no keys to come, nothing else can end it.
#include "console/BatchFace.h"

#include <time.h>

#include <algorithm>

#include "base/Ending.h"
#include "console/SystemClock.h"

namespace norvella {
namespace {

constexpr int64_t kNapMs = 100;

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
  return SystemMonotonicMs();
}

LocalTime BatchFace::Now() {
  return SystemLocalTime();
}

}  // namespace norvella
