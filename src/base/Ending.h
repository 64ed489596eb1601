// The ending signal: SIGINT, SIGTERM or SIGHUP asked the run to end. A signal handler
// notes it; every wait and every retry loop of the program looks at it, so that a run
// ends within a second whatever it is doing, unwinding through the main loop.
#pragma once

#include <string>

namespace norvella {

// Thrown where a wait or retry sees the ending signal, so that the run unwinds, gives the
// terminal back and ends by that signal.
struct Terminated {
  int signal;
  // What was kept on the way out (the card of an interrupted form), for the exit message;
  // empty when nothing was.
  std::string kept;
};

// Notes `signal` as the ending signal unless one is noted already. Async-signal-safe.
void NoteEndingSignal(int signal);

// The ending signal noted so far, 0 when none.
int EndingSignal();

// Whether the run has seen the noted signal and is unwinding to end by it (keeping the
// card being typed on its way). Async-signal-safe.
bool EndingUnderWay();

// Forgets the noted signal (a face that takes the terminal anew starts with none).
void ForgetEndingSignal();

// Throws Terminated when an ending signal has been noted.
void EndIfSignalled();

}  // namespace norvella
