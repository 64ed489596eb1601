// The console layer the program talks to: the screen model, the key queue, the
// two events (the once-a-second tick and F1), the tone, the printer stream, the time
// and date strings and the random source. A face shows the model and supplies keys.
//
// Events are served only at step boundaries: inside ReadKey and at ServeEvents, which
// record loops and print runs call. F1 is taken when it reaches the front of the key
// queue while armed, so keys typed before it are read first. Ctrl+S is the same event,
// for terminals that keep F1 for themselves; unarmed, both are ordinary keys.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "base/Failure.h"
#include "base/Random.h"
#include "console/Face.h"
#include "console/Screen.h"
#include "printers/Printer.h"

namespace norvella {

// A print run's destination failed (it named itself): the run is over, the program is not.
class PrinterFailure : public Failure {
 public:
  explicit PrinterFailure(const std::string& message) : Failure(message) {}
};

constexpr std::string_view kKeyF1{"\0\x3B", 2};
constexpr std::string_view kKeyCtrlS{"\x13", 1};

class Console {
 public:
  // While the printer port waits for its destination, the console serves the tick and
  // shows the screen.
  Console(Face& face, PrinterPort& printer);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Screen operations, acting on the model.
  void ClearScreen() { screen_.Clear(); }
  void SetColours(Colour fore, Colour back) { screen_.SetColours(fore, back); }
  void PositionCursor(const CursorMove& move) { screen_.MoveCursor(move); }
  int CursorRow() const { return screen_.cursor().row; }
  int CursorColumn() const { return screen_.cursor().column; }
  void WriteText(std::string_view text, bool lineEnd = false) { screen_.Write(text, lineEnd); }
  const Screen& screen() const { return screen_; }

  // The oldest waiting key, or an empty text when none is waiting. When none is
  // waiting it first shows the screen and sleeps until a key or the next tick may be
  // due, so that a loop polling it does not spin.
  KeyString ReadKey();

  // Waits until a key is waiting, a tick has run or the clock reaches `deadlineMs`; the
  // key stays in the queue for the next read. True when a key is waiting.
  bool AwaitKeyUntil(int64_t deadlineMs);

  // A step boundary: a due tick runs its handler, an armed F1 at the front of the
  // queue runs the F1 handler (which does not come back).
  void ServeEvents();

  void ArmTick(std::function<void()> handler);
  void StopTick();
  void ArmF1(std::function<void()> handler);
  void DisarmF1();
  bool F1Armed() const { return static_cast<bool>(f1Handler_); }

  void Tone(int hertz, int ticks) { face_.Tone(hertz, ticks); }

  // The printer's failures come out of these as PrinterFailure.
  void SetPrinterWidth(int width) { printer_.SetWidth(width); }
  void BeginPrintRun(PrintKind kind);
  void PrinterWrite(std::string_view text, bool lineEnd) {
    try {
      printer_.Write(text, lineEnd);
    } catch (const Failure& failure) {
      throw PrinterFailure(failure.what());
    }
    if (waitStartMs_ >= 0) EndPrinterWait();
  }
  void EndPrintRun();
  // Drops a run cut short: nothing of it is kept at its destination.
  void AbandonPrintRun();
  // Where the last run that ended went: "to vant.prn".
  std::string PrintRunDestination() const { return port_.RunDestination(); }
  // What the destination had to change in the run last ended (labels it cut).
  RunNotes LastRunNotes() const { return port_.LastRunNotes(); }

  // What a screen does while the printer keeps a run waiting: `waiting` runs on every
  // pass of the wait (after the tick) with the milliseconds the wait has lasted, and may
  // throw to give the run up; `over` runs once the run goes on after a wait. Empty
  // functions watch nothing.
  void WatchPrinterWaits(std::function<void(int64_t waitedMs)> waiting, std::function<void()> over);
  // Takes `key` out of the keys waiting to be read, the first of them if there are
  // several; false when none is waiting. Never waits.
  bool TakeWaitingKey(std::string_view key);

  // Milliseconds of the face's clock that never goes back.
  int64_t NowMs() { return face_.MonotonicMs(); }

  std::string TimeString() { return MakeTimeString(face_.Now()); }
  std::string DateString() { return MakeDateString(face_.Now()); }
  // The random source itself, for the directory sort's pivots.
  Random& RandomSource() { return random_; }

  // Sends the model to the face now (the program is about to wait or to end).
  void Present() { face_.Present(screen_); }

  // "hh:mm:ss" rounded to the nearest second, the hour not wrapping (24:00:00);
  // "mm-dd-yyyy".
  static std::string MakeTimeString(const LocalTime& now);
  static std::string MakeDateString(const LocalTime& now);

 private:
  // ServeEvents; with `showTick` false, a tick that leaves the key queue empty is not
  // shown at once, for a caller that shows the screen before it next waits anyway.
  void ServeEvents(bool showTick);
  // One pass of a printer wait, from the port's wait hook.
  void PrinterWaitPass();
  void EndPrinterWait();

  Face& face_;
  PrinterPort& port_;
  PrinterStream printer_;
  Screen screen_;
  Random random_;
  std::deque<KeyString> keys_;
  std::function<void()> tickHandler_;
  int64_t nextTickMs_ = 0;
  std::function<void()> f1Handler_;
  std::function<void(int64_t)> printerWaiting_;
  std::function<void()> printerWaitOver_;
  int64_t waitStartMs_ = -1;  // when the printer wait under way began; -1: none is
};

}  // namespace norvella
