// The line never holds an escape sequence: a carriage return and the new text padded
// over the old are enough on any terminal. The first drawing waits a quarter of a
// second too, so a short run shows nothing.
#include "cli/commands/PrintProgress.h"

#include <time.h>

#include <string>

namespace norvella {
namespace {

constexpr int64_t kRedrawMs = 250;
constexpr int kBarWidth = 30;

int64_t NowMs() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

void PrintProgress::Show(int64_t printed) {
  const int64_t now = NowMs();
  if (lastMs_ < 0) lastMs_ = now;
  if (now - lastMs_ < kRedrawMs) return;
  lastMs_ = now;
  const int64_t filled = total_ > 0 ? printed * kBarWidth / total_ : kBarWidth;
  std::string line = "norvella: print: " + std::to_string(printed) + " of " + std::to_string(total_) +
                     " cards [" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(kBarWidth - filled), '.') + "]";
  const size_t length = line.size();
  if (line.size() < drawn_) line.resize(drawn_, ' ');
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  drawn_ = length;
}

void PrintProgress::Clear() {
  if (drawn_ == 0) return;
  std::fprintf(out_, "\r%s\r", std::string(drawn_, ' ').c_str());
  std::fflush(out_);
  drawn_ = 0;
}

}  // namespace norvella
