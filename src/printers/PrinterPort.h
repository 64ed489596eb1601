// What a print run is and where its bytes go: the interface between the printer stream,
// which the reports write through, and the destinations (a file or device, a command, a
// PDF file, a print queue), so that destinations need nothing of the console.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norvella {

// Which report a print run carries, so that a port can lay it out.
enum class PrintKind { Directory, Labels1Inch, Labels1HalfInch };

// What a destination had to change in a run that its user should hear of.
struct RunNotes {
  std::vector<std::string> cutLabels;  // labels, by their first line, whose address was cut to fit

  bool operator==(const RunNotes&) const = default;
};

// Where the bytes of print runs go. Each failure throws Failure naming the destination.
// A port that has to wait for its destination (a command still running, a device or
// pipe that takes no more bytes, a print server) calls WhileWaiting every tenth of a
// second or so; whatever the hook throws there (the user gave the run up) leaves the
// wait, and the port stops what it was waiting for on the way.
class PrinterPort {
 public:
  PrinterPort() = default;
  virtual ~PrinterPort() = default;
  // A port owns its destination (an open file, a running command, a file being
  // written): a copy would close or remove it twice.
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;
  virtual void BeginRun(PrintKind kind) = 0;
  virtual void Send(std::string_view bytes) = 0;
  virtual void EndRun() = 0;
  // Drops the run under way, if any, without finishing it, for a run cut short (a
  // failure, the ending signal, the user's cancel): nothing of it is kept or goes on
  // (a temporary file is removed, a command is stopped). Never throws.
  virtual void AbandonRun() {}
  // Where the last run that ended went, for the line that tells the user: "to vant.prn",
  // "sent to CUPS queue "Office" as job 3".
  virtual std::string RunDestination() const = 0;
  // What the run last ended had to change; nothing for a destination that prints the
  // bytes as they are.
  virtual RunNotes LastRunNotes() const { return {}; }

  // What a wait runs on each pass: the console serves the tick there.
  void SetWaitHook(std::function<void()> hook) { waitHook_ = std::move(hook); }

 protected:
  // One pass of a wait: the hook, then the ending signal, which throws Terminated.
  void WhileWaiting();

 private:
  std::function<void()> waitHook_;
};

}  // namespace norvella
