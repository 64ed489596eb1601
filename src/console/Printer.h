// The printer byte stream. Reports write text and line ends (13, 10); the stream counts
// the printable characters since the last 13 and sends a line end by itself when the
// count reaches the printer width. Bytes go to a port, one print run at a time, in
// blocks of about kBlockSize, so that a long run costs a few write calls, not a few per line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace norvella {

// Which report a print run carries, so that a port can lay it out.
enum class PrintKind { Directory, Labels1Inch, Labels1HalfInch };

// Where the bytes of print runs go. Each failure throws Failure naming the destination.
// A port that has to wait for its destination (a command still running, a device or
// pipe that takes no more bytes) calls WhileWaiting every tenth of a second or so.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  virtual void BeginRun(PrintKind kind) = 0;
  virtual void Send(std::string_view bytes) = 0;
  virtual void EndRun() = 0;

  // What a wait runs on each pass: the console serves the tick there.
  void SetWaitHook(std::function<void()> hook) { waitHook_ = std::move(hook); }

 protected:
  // One pass of a wait: the hook, then the ending signal, which throws Terminated.
  void WhileWaiting();

 private:
  std::function<void()> waitHook_;
};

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
// file or device that each run is appended to.
std::unique_ptr<PrinterPort> MakePrinterPort(const std::string& setting);

}  // namespace norvella
