// The ending signal, kept in one sig_atomic_t that handlers write and the run reads.
#include "base/Ending.h"

#include <csignal>

namespace norvella {

namespace {
volatile std::sig_atomic_t gEndingSignal = 0;
volatile std::sig_atomic_t gEndingUnderWay = 0;  // the run has seen the signal and is unwinding
}  // namespace

void NoteEndingSignal(int signal) {
  if (gEndingSignal == 0) gEndingSignal = signal;
}

int EndingSignal() {
  return gEndingSignal;
}

bool EndingUnderWay() {
  return gEndingUnderWay != 0;
}

void ForgetEndingSignal() {
  gEndingSignal = 0;
  gEndingUnderWay = 0;
}

void EndIfSignalled() {
  if (gEndingSignal == 0) return;
  gEndingUnderWay = 1;
  throw Terminated{gEndingSignal, {}};
}

}  // namespace norvella
