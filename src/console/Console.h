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

#include "base/Random.h"
#include "console/Face.h"
#include "console/Screen.h"
#include "printers/Printer.h"

namespace norvella {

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

  // A step boundary: a due tick runs its handler, an armed F1 at the front of the
  // queue runs the F1 handler (which does not come back).
  void ServeEvents();

  void ArmTick(std::function<void()> handler);
  void StopTick();
  void ArmF1(std::function<void()> handler);
  void DisarmF1();
  bool F1Armed() const { return static_cast<bool>(f1Handler_); }

  void Tone(int hertz, int ticks) { face_.Tone(hertz, ticks); }

  void SetPrinterWidth(int width) { printer_.SetWidth(width); }
  void BeginPrintRun(PrintKind kind) { printer_.BeginRun(kind); }
  void PrinterWrite(std::string_view text, bool lineEnd) { printer_.Write(text, lineEnd); }
  void EndPrintRun() { printer_.EndRun(); }
  // What the destination had to change in the run last ended (labels it cut).
  RunNotes LastRunNotes() const { return port_.LastRunNotes(); }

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

  Face& face_;
  PrinterPort& port_;
  PrinterStream printer_;
  Screen screen_;
  Random random_;
  std::deque<KeyString> keys_;
  std::function<void()> tickHandler_;
  int64_t nextTickMs_ = 0;
  std::function<void()> f1Handler_;
};

}  // namespace norvella
