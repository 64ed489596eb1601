// How far a print run is, on the bar row: "Printing 12,400 of 100,000 cards", first
// shown once the run has lasted half a second (a short run shows nothing), then at most
// four times a second, each time sent to the terminal at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "screens/Program.h"

namespace norvella {

// 12400 as "12,400".
std::string CountText(int64_t count);

class RunProgress {
 public:
  static constexpr int64_t kFirstAfterMs = 500;
  static constexpr int64_t kEveryMs = 250;

  // `clockMs` is the console's clock; the run starts at its value now.
  RunProgress(Program& p, std::function<int64_t()> clockMs);

  // The run is at `position` of `count` cards.
  void operator()(int64_t position, int64_t count);

 private:
  Program& p_;
  std::function<int64_t()> clockMs_;
  int64_t startMs_;
  int64_t shownMs_ = -1;  // when the bar last showed the count; -1: not yet
};

}  // namespace norvella
