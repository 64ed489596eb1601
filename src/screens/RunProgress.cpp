// The clock is looked at only every kPositionsPerLook cards, so that a run of a million
// cards pays for a few thousand clock reads.
#include "screens/RunProgress.h"

#include "screens/StatusBar.h"

namespace norvella {

namespace {
constexpr int64_t kPositionsPerLook = 64;
}  // namespace

std::string CountText(int64_t count) {
  // Built forward, a comma before each group of three: GCC 12 warns falsely on inserts.
  const std::string digits = std::to_string(count < 0 ? -count : count);
  std::string text = count < 0 ? "-" : "";
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) text.push_back(',');
    text.push_back(digits[k]);
  }
  return text;
}

RunProgress::RunProgress(Program& p, std::function<int64_t()> clockMs)
    : p_(p), clockMs_(std::move(clockMs)), startMs_(clockMs_()) {}

void RunProgress::operator()(int64_t position, int64_t count) {
  if (position % kPositionsPerLook != 0) return;
  const int64_t now = clockMs_();
  if (now - startMs_ < kFirstAfterMs) return;
  if (shownMs_ >= 0 && now - shownMs_ < kEveryMs) return;
  shownMs_ = now;
  const std::string text = "Printing " + CountText(position) + " of " + CountText(count) + " cards";
  SetColours(p_, Colour::Black, p_.backColor);
  WriteStatusBar(p_, {.keys = text, .letters = {}});
  p_.console.Present();
}

}  // namespace norvella
