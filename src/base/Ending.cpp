// The ending signal, kept in lock-free atomics: signal handlers write them, and the run
// and its worker threads read them. The first signal noted stays, however handlers on
// several threads race to note one.
#include "base/Ending.h"

#include <atomic>

namespace norvella {

namespace {
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may touch only lock-free atomics");
std::atomic<int> gEndingSignal{0};
std::atomic<int> gEndingUnderWay{0};  // the run has seen the signal and is unwinding
}  // namespace

void NoteEndingSignal(int signal) {
  int none = 0;
  gEndingSignal.compare_exchange_strong(none, signal);
}

int EndingSignal() {
  return gEndingSignal.load();
}

bool EndingUnderWay() {
  return gEndingUnderWay.load() != 0;
}

void ForgetEndingSignal() {
  gEndingSignal.store(0);
  gEndingUnderWay.store(0);
}

void EndIfSignalled() {
  const int signal = gEndingSignal.load();
  if (signal == 0) return;
  gEndingUnderWay.store(1);
  throw Terminated{signal, {}};
}

}  // namespace norvella
