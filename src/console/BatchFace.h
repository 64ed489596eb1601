// The face of a run made from the command line rather than the terminal: nothing is
// shown, no key ever arrives, the tone is silent; the clocks are the system's, so a
// directory carries the real date. The ending signal is looked at wherever the console
// takes keys (every step boundary of a print run), so an interrupted run unwinds.
#pragma once

#include "console/Face.h"

namespace norvella {

class BatchFace : public Face {
 public:
  void Present(const Screen&) override {}
  void TakeKeys(std::deque<KeyString>& keys) override;
  void WaitForKeys(std::deque<KeyString>& keys, int64_t deadlineMs) override;
  void Tone(int, int) override {}
  int64_t MonotonicMs() override;
  LocalTime Now() override;
};

}  // namespace norvella
