// The progress line of a long print run on a terminal's standard error: the cards
// printed of how many, and a bar, redrawn in place over itself with a carriage return
// at most four times a second, and wiped when the run is over.
#pragma once

#include <cstdint>
#include <cstdio>

namespace norvella {

class PrintProgress {
 public:
  PrintProgress(std::FILE* out, int64_t total) : out_(out), total_(total) {}
  // Redraws the line if a quarter of a second has passed since it was last drawn.
  void Show(int64_t printed);
  // Wipes the line, if one was drawn.
  void Clear();

 private:
  std::FILE* out_;
  int64_t total_;
  int64_t lastMs_ = -1;
  size_t drawn_ = 0;  // the length of the line on the terminal
};

}  // namespace norvella
