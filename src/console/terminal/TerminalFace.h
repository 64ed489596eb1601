// The face of a real terminal: raw mode (as cfmakeraw gives it), the alternate screen,
// ECMA-48 output of only the cells that changed since the last frame, keys decoded from
// the union of the sequences common terminals send, and terminfo asked only what it
// knows of this terminal (colours, cursor style, extra key strings). The terminal is
// restored on every way out, signals included.
#pragma once

#include <memory>

#include "base/Ending.h"
#include "console/Face.h"

namespace norvella {

class TerminalFace : public Face {
 public:
  // Takes over the terminal on standard input and output; throws Failure when they
  // are not a terminal.
  TerminalFace();
  ~TerminalFace() override;
  TerminalFace(const TerminalFace&) = delete;
  TerminalFace& operator=(const TerminalFace&) = delete;

  // Gives the terminal back as it was (settings, cursor shape and visibility, colours,
  // normal screen). Safe to call more than once.
  void Restore();

  void Present(const Screen& screen) override;
  void TakeKeys(std::deque<KeyString>& keys) override;
  void WaitForKeys(std::deque<KeyString>& keys, int64_t deadlineMs) override;
  void Tone(int hertz, int ticks) override;
  int64_t MonotonicMs() override;
  LocalTime Now() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace norvella
