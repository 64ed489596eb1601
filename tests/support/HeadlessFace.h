// The face that tests drive the program through: keys come from a script, the clock is
// the script's (it moves only when the script says so), the tones are counted and the
// screen is kept as last shown. When the program waits and the script is used up, the
// face throws ScriptEnded, which ends the run where it stands.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <variant>
#include <vector>

#include "console/Face.h"
#include "printers/Printer.h"

namespace norvella {

struct ScriptEnded {};

class HeadlessFace : public Face {
 public:
  // Appends keys in the notation of ParseKeys; "<tick>" inside it moves the clock one second.
  void Type(std::string_view notation);
  void TypeKeys(const std::vector<KeyString>& keys);
  // Appends a step that moves the clock forward.
  void Advance(int64_t ms);
  // Appends a step at which the wait ends as the terminal face's does when an ending
  // signal (a hang-up, SIGTERM) comes: it throws Terminated.
  void EndBySignal(int signal);
  // Appends a step at which the test acts while the program waits (plants or mends a
  // fault, looks at the screen); the keys before it have all been taken by then.
  void Do(std::function<void()> action);
  void SetTime(const LocalTime& now) { now_ = now; }

  // Keeps a copy of every screen shown, for tests that look at a passing screen.
  void KeepFrames() { keepFrames_ = true; }
  const std::vector<Screen>& frames() const { return frames_; }

  int tones() const { return tones_; }
  int presents() const { return presents_; }
  const Screen& shown() const { return shown_; }
  bool scriptDone() const { return script_.empty(); }

  void Present(const Screen& screen) override;
  void TakeKeys(std::deque<KeyString>& keys) override;
  void WaitForKeys(std::deque<KeyString>& keys, int64_t deadlineMs) override;
  void Tone(int hertz, int ticks) override;
  int64_t MonotonicMs() override { return monotonicMs_; }
  LocalTime Now() override { return now_; }

 private:
  struct ClockStep {
    int64_t ms;
  };
  struct SignalStep {
    int signal;
  };
  using Step = std::variant<KeyString, ClockStep, SignalStep, std::function<void()>>;

  void Move(int64_t ms);

  std::deque<Step> script_;
  int64_t monotonicMs_ = 0;
  LocalTime now_{1991, 6, 14, 9, 5, 7, 0};
  int tones_ = 0;
  int presents_ = 0;
  Screen shown_;
  bool keepFrames_ = false;
  std::vector<Screen> frames_;
};

// Printer bytes of a headless run, one entry per print run.
class CapturePort : public PrinterPort {
 public:
  struct Run {
    PrintKind kind;
    std::string bytes;
  };
  void BeginRun(PrintKind kind) override { runs.push_back({kind, {}}); }
  void Send(std::string_view bytes) override { runs.back().bytes += bytes; }
  void EndRun() override {}
  std::vector<Run> runs;
};

}  // namespace norvella
