// The printer byte stream. Reports write text and line ends (13, 10); the stream counts
// the printable characters since the last 13 and sends a line end by itself when the
// count reaches the printer width. Bytes go to a port, one print run at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace norvella {

// Which report a print run carries, so that a port can lay it out.
enum class PrintKind { Directory, Labels1Inch, Labels1HalfInch };

// Where the bytes of print runs go. Each failure throws Failure naming the destination.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  virtual void BeginRun(PrintKind kind) = 0;
  virtual void Send(std::string_view bytes) = 0;
  virtual void EndRun() = 0;
};

class PrinterStream {
 public:
  explicit PrinterStream(PrinterPort& port) : port_(port) {}

  void SetWidth(int width) { width_ = width; }
  void BeginRun(PrintKind kind);
  // Sends the text's bytes in order, then 13, 10 when `lineEnd` is set.
  void Write(std::string_view text, bool lineEnd);
  void EndRun();

 private:
  void Put(char byte);
  void Flush();

  PrinterPort& port_;
  int width_ = 80;
  int count_ = 0;
  std::string pending_;
};

// The destination named by the printer setting: empty means "vant.prn" in the current
// folder (appended to); "|command" pipes each run into the command; anything else is a
// file or device that each run is appended to.
std::unique_ptr<PrinterPort> MakePrinterPort(const std::string& setting);

}  // namespace norvella
