// Shared by the print tests: a small card file that shows the faults of the reports and
// the sort (a deleted card, a blank line 1, a line 1 beginning with a space, "Z" against
// "a", text on lines 7 and 8 and trailing spaces on the BACK), the expected printer bytes
// built from its records, and a rig whose printer keeps the screen at each run's start
// and end and whose clock can run on at every look, so that ticks fall due mid-run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/Console.h"
#include "screens/Program.h"
#include "support/HeadlessFace.h"
#include "support/TestProgram.h"

namespace norvella::testing {

// Records 1-5: 1 "Zebra Works", 2 deleted, 3 blank line 1, 4 " Space First", 5 "apple Farm".
std::vector<std::string> FixtureCards();
std::string CardFileOf(const std::vector<std::string>& records);

std::string DirectoryHeading(const std::string& date);
extern const std::string kDirectoryEnd;
// Byte 15, eight 96-character lines (FRONT line i then BACK line i), the rule.
std::string DirectoryBlock(const std::string& record);

std::string LabelHeading(char choice);
extern const std::string kLabelEnd;
std::string LabelBlock(char choice, const std::string& record);

// The expected stream of a whole report for the records in the order given.
std::string Directory(const std::string& date, const std::vector<std::string>& records);
std::string Labels(char choice, const std::vector<std::string>& records);

// Looks at the monotonic clock move it on by msPerLook (0: it moves only at waits).
class RunningClockFace : public HeadlessFace {
 public:
  void RunOn(int64_t msPerLook) { msPerLook_ = msPerLook; }
  int64_t MonotonicMs() override {
    ran_ += msPerLook_;
    return HeadlessFace::MonotonicMs() + ran_;
  }
  void Present(const Screen& screen) override {
    HeadlessFace::Present(screen);
    if (onPresent) onPresent();
  }
  std::function<void()> onPresent;

 private:
  int64_t msPerLook_ = 0;
  int64_t ran_ = 0;
};

class ScreenKeepingPort : public CapturePort {
 public:
  void BeginRun(PrintKind kind) override {
    CapturePort::BeginRun(kind);
    atBegin.push_back(console->screen());
  }
  void EndRun() override {
    CapturePort::EndRun();
    atEnd.push_back(console->screen());
  }
  const Console* console = nullptr;
  std::vector<Screen> atBegin;
  std::vector<Screen> atEnd;
};

class PrintRig {
 public:
  PrintRig();
  void WriteCards(const std::vector<std::string>& records);
  // As TestProgram::Run: false when the program ended by itself.
  bool Run();

  TempFolder folder;
  RunningClockFace face;
  ScreenKeepingPort printer;
  Console console;
  Program program;
};

}  // namespace norvella::testing
