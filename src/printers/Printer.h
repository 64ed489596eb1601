// The printer byte stream. Reports write text and line ends (13, 10); the stream counts
// the printable characters since the last 13 and sends a line end by itself when the
// count reaches the printer width. Bytes go to a port, one print run at a time, in
// blocks of about kBlockSize, so that a long run costs a few write calls, not a few per line.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "printers/PrinterPort.h"

namespace norvella {

class PrinterStream {
 public:
  // What the stream gathers before it hands the bytes to the port.
  static constexpr size_t kBlockSize = 64 * 1024;

  explicit PrinterStream(PrinterPort& port) : port_(port) {}

  void SetWidth(int width) { width_ = width; }
  void BeginRun(PrintKind kind);
  // Sends the text's bytes in order, then 13, 10 when `lineEnd` is set.
  void Write(std::string_view text, bool lineEnd);
  // Hands what has gathered to the port, then ends the run there.
  void EndRun();
  // Forgets what has gathered and drops the run at the port (see PrinterPort::AbandonRun).
  void AbandonRun();

 private:
  void Put(char byte);
  // Appends the printable bytes at the start of `text` that fit on the line; returns how many.
  size_t PutPrintable(std::string_view text);
  void Flush();

  PrinterPort& port_;
  int width_ = 80;
  int count_ = 0;
  std::string pending_;
};

// The destination named by the printer setting: empty means "vant.prn" in the current
// folder (appended to); "|command" pipes each run into the command; anything else is a
// file or device that each run is appended to. Throws Failure naming the setting when a
// "|" has no command after it.
std::unique_ptr<PrinterPort> MakePrinterPort(const std::string& setting);

// The program's standard output as the destination, for a run made from the command line.
std::unique_ptr<PrinterPort> MakeStandardOutputPort();

}  // namespace norvella
