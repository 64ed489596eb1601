/*
 * Gathers a run's bytes in pending_ while Put tracks the print position in count_. BeginRun resets
 * both, and EndRun flushes before it ends the port's run, which could take no bytes afterwards.
 */
#include "console/Printer.h"

namespace norvella {

void PrinterStream::BeginRun(PrintKind kind) {
  count_ = 0;
  pending_.clear();
  port_.BeginRun(kind);
}

void PrinterStream::Put(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  pending_ += byte;
  if (code == 13) {
    count_ = 0;
  } else if (code == 8) {
    // A backspace at the start of the line leaves the count at 0.
    if (count_ > 0) --count_;
  } else if (code >= 32) {
    if (++count_ >= width_) {
      pending_ += "\r\n";
      count_ = 0;
    }
  }
}

void PrinterStream::Write(std::string_view text, bool lineEnd) {
  for (char c : text) Put(c);
  if (lineEnd) {
    Put('\r');
    Put('\n');
  }
  if (pending_.size() >= 4096 || lineEnd) Flush();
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

}  // namespace norvella
