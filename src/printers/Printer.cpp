// Printable bytes (32 and up) go into the block in runs that end at a control byte or
// where the width rule breaks the line; control bytes go one at a time.
#include "printers/Printer.h"

#include <algorithm>

#include "base/ByteRuns.h"

namespace norvella {

void PrinterStream::BeginRun(PrintKind kind) {
  count_ = 0;
  pending_.clear();
  pending_.reserve(kBlockSize + 1024);
  port_.BeginRun(kind);
}

void PrinterStream::Put(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  pending_ += byte;
  if (code == 13) {
    count_ = 0;
  } else if (code == 8) {
    if (count_ > 0) --count_;
  } else if (code >= 32) {
    if (++count_ >= width_) {
      pending_ += "\r\n";
      count_ = 0;
    }
  }
}

size_t PrinterStream::PutPrintable(std::string_view text) {
  const size_t room = static_cast<size_t>(std::max(width_ - count_, 1));
  const size_t limit = std::min(text.size(), room);
  const size_t run = LeadingNonControl(text.substr(0, limit));
  pending_.append(text.data(), run);
  count_ += static_cast<int>(run);
  if (count_ >= width_) {
    pending_ += "\r\n";
    count_ = 0;
  }
  return run;
}

void PrinterStream::Write(std::string_view text, bool lineEnd) {
  while (!text.empty()) {
    const size_t run = PutPrintable(text);
    text.remove_prefix(run);
    if (run == 0) {
      Put(text.front());
      text.remove_prefix(1);
    }
  }
  if (lineEnd) {
    Put('\r');
    Put('\n');
  }
  if (pending_.size() >= kBlockSize) Flush();
}

void PrinterStream::Flush() {
  if (pending_.empty()) return;
  port_.Send(pending_);
  pending_.clear();
}

void PrinterStream::EndRun() {
  Flush();
  port_.EndRun();
}

void PrinterStream::AbandonRun() {
  pending_.clear();
  count_ = 0;
  port_.AbandonRun();
}

}  // namespace norvella
