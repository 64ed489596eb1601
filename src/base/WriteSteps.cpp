#include "base/WriteSteps.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace norvella {

namespace {
// Steps are counted from several threads at once (a vdir's files are written on a few):
// each step takes its own number, so exactly one is the crash point or the failing step.
std::atomic<int64_t> gStepsDone = 0;
std::atomic<int64_t> gCrashAt = 0;  // the step that does not finish (counted from 1); 0 for none
int gPauseBeforeLock = 0;           // milliseconds
std::atomic<int64_t> gFailAt = 0;   // the step that fails (counted from 1); 0 for none
std::atomic<int> gFailError = 0;
std::function<void()> gBetweenPairingAndWriting;
}  // namespace

int CountWriteStep() {
  const int64_t step = ++gStepsDone;
  const int64_t crashAt = gCrashAt;
  if (crashAt != 0 && step >= crashAt) ::raise(SIGKILL);
  if (gFailAt != 0 && step == gFailAt) return gFailError;
  return 0;
}

void FailWriteStep(int64_t steps, int error) {
  gFailAt = steps >= 0 ? gStepsDone + steps + 1 : 0;
  gFailError = error;
}

bool NextWriteStepCrashes() {
  return gCrashAt != 0 && gStepsDone + 1 >= gCrashAt;
}

void CrashAfterWriteSteps(int64_t steps) {
  gCrashAt = steps >= 0 ? gStepsDone + steps + 1 : 0;
}

int64_t WriteStepsDone() {
  return gStepsDone;
}

void PauseNextLock(int milliseconds) {
  gPauseBeforeLock = milliseconds;
}

void PauseBeforeLock() {
  if (gPauseBeforeLock > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gPauseBeforeLock));
  gPauseBeforeLock = 0;
}

void RunBetweenPairingAndWriting(std::function<void()> step) {
  gBetweenPairingAndWriting = std::move(step);
}

void BetweenPairingAndWriting() {
  std::function<void()> step = std::move(gBetweenPairingAndWriting);
  gBetweenPairingAndWriting = nullptr;
  if (step) step();
}

}  // namespace norvella
