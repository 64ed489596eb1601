// The ending signal, kept in one sig_atomic_t that handlers write and the run reads.
#include "base/Ending.h"

#include <csignal>

namespace norvella {

namespace {
volatile std::sig_atomic_t gEndingSignal = 0;
}

void NoteEndingSignal(int signal) {
  if (gEndingSignal == 0) gEndingSignal = signal;
}

int EndingSignal() {
  return gEndingSignal;
}

void ForgetEndingSignal() {
  gEndingSignal = 0;
}

void EndIfSignalled() {
  if (gEndingSignal != 0) throw Terminated{gEndingSignal, {}};
}

}  // namespace norvella
