// Print runs that the printer keeps waiting (a FIFO nobody opens, a command that reads
// nothing, a print server that never answers): row 25 says so once the wait has lasted
// a second, the tick goes on, ESC gives the run up and the main menu comes back with a
// note; and runs cut short by a failure, the ending signal or any other exception leave
// nothing of themselves behind, the port still alive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <set>

#include "base/Cp437.h"
#include "base/Ending.h"
#include "base/Failure.h"
#include "console/Console.h"
#include "printers/Printer.h"
#include "printers/cups/CupsPort.h"
#include "printers/pdf/PdfPort.h"
#include "printers/pdf/PdfTestSupport.h"
#include "screens/MainScreen.h"
#include "screens/Program.h"
#include "support/HeadlessFace.h"
#include "support/PrivateCups.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::ReadFile;
using testing::Record;
using testing::ScopedVariable;
using testing::SilentServer;
using testing::TempFolder;
using testing::WriteFile;

const std::string kWaitRow = "Waiting for the printer (ESC cancels)" + std::string(43, ' ');

// The children this process has now (the print-queue child, a printer command).
std::set<std::string> Children() {
  std::set<std::string> children;
  std::ifstream in("/proc/self/task/" + std::to_string(::gettid()) + "/children");
  for (std::string pid; in >> pid;) children.insert(pid);
  return children;
}

// A clock that moves a tenth of a second at every look, the wall clock with it, and ESC
// typed once row 25 has told of the wait on `escAfter` screens (keys reach a run only
// through TakeKeys, as the terminal's do).
class WaitFace : public HeadlessFace {
 public:
  int64_t MonotonicMs() override { return ran_ += 100; }
  LocalTime Now() override {
    const int64_t seconds = ran_ / 1000;
    return {1991, 6, 14, 9, static_cast<int>(5 + seconds / 60), static_cast<int>(seconds % 60), 0};
  }
  void Present(const Screen& screen) override {
    HeadlessFace::Present(screen);
    const std::string row25 = screen.RowText(25);
    if (row25 == kWaitRow) {
      ++waitShown;
      clocks.insert(screen.RowText(1).substr(60));
      if (onWaitShown) onWaitShown();
    }
  }
  void TakeKeys(std::deque<KeyString>& keys) override {
    if (escAfter > 0 && waitShown >= escAfter && !escTyped) {
      keys.push_back("\x1b");
      escTyped = true;
    }
  }

  int escAfter = 0;  // 0: no ESC
  bool escTyped = false;
  int waitShown = 0;
  std::set<std::string> clocks;  // the title bar's clock on the screens that told of the wait
  std::function<void()> onWaitShown;

 private:
  int64_t ran_ = 0;
};

// The program in a fresh folder on the face, printing to `port`.
struct WaitRig {
  explicit WaitRig(PrinterPort& port) : console(face, port), program(console) {
    program.cardFileName = folder.File("vant.m");
    program.freeSlotFileName = folder.File("vant.d");
  }
  // Runs until the script is used up; the message of a Failure it ends with, else "".
  std::string Run() {
    try {
      RunProgram(program);
    } catch (const ScriptEnded&) {
    } catch (const Failure& failure) {
      return failure.what();
    }
    return "";
  }

  TempFolder folder;
  WaitFace face;
  Console console;
  Program program;
};

// More directory lines than a pipe holds, so that a command that reads nothing blocks the run.
std::string ManyCards() {
  std::string cards;
  for (int n = 0; n < 150; ++n) cards += Record({"card " + std::to_string(n)});
  return cards;
}

// A port of a real run behind one that runs `onSend` once each block has reached it
// (to throw, as a run cut short in the middle does, or to look at the screen).
class ForwardingPort : public PrinterPort {
 public:
  explicit ForwardingPort(std::unique_ptr<PrinterPort> port) : port_(std::move(port)) {
    port_->SetWaitHook([this] { WhileWaiting(); });
  }
  void BeginRun(PrintKind kind) override { port_->BeginRun(kind); }
  void Send(std::string_view bytes) override {
    port_->Send(bytes);
    if (onSend) onSend();
  }
  void EndRun() override { port_->EndRun(); }
  void AbandonRun() override { port_->AbandonRun(); }
  std::string RunDestination() const override { return port_->RunDestination(); }
  std::function<void()> onSend;

 private:
  std::unique_ptr<PrinterPort> port_;
};

TEST(PrintWaits, AWaitIsToldOnRow25AndEscGivesTheRunUp) {
  TempFolder place;
  ASSERT_EQ(::mkfifo(place.File("fifo").c_str(), 0600), 0);
  SilentServer server(place.File("cups.sock"));
  ScopedVariable cupsServer("CUPS_SERVER", place.File("cups.sock").c_str());
  ScopedVariable cupsRoot("CUPS_SERVERROOT", place.path().c_str());
  ::mkdir(place.File("tmp").c_str(), 0700);
  ScopedVariable temporary("TMPDIR", place.File("tmp").c_str());
  struct Case {
    const char* what;
    std::function<std::unique_ptr<PrinterPort>()> port;
  };
  const Case cases[] = {
      {"a FIFO nobody opens", [&] { return MakePrinterPort(place.File("fifo")); }},
      {"a command that reads nothing", [] { return MakePrinterPort("|sleep 30"); }},
      {"a print server that never answers", [] { return MakeCupsPort("desk"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::set<std::string> childrenBefore = Children();
    const auto port = c.port();
    WaitRig rig(*port);
    WriteFile(rig.program.cardFileName, ManyCards());
    rig.face.escAfter = 6;
    rig.face.Type("pd0");
    EXPECT_EQ(rig.Run(), "");
    EXPECT_TRUE(rig.face.escTyped);
    // The tick went on through the wait: the clock moved while row 25 told of it.
    EXPECT_GE(rig.face.clocks.size(), 2u);
    // The main menu is back, with the note between its keys and the version label.
    EXPECT_EQ(Cp437TextToUtf8(rig.console.screen().RowText(25)),
              "E)nter   S)earch   P)rint   Q)uit    Print run cancelled            v1.0        ");
    // Nothing of the run goes on: no command, no print-queue child, no run folder.
    EXPECT_EQ(Children(), childrenBefore);
    EXPECT_TRUE(std::filesystem::is_empty(place.File("tmp")));
  }
}

// A wait that ends by itself gives row 25 back to " COMPILING...", and the run goes out.
TEST(PrintWaits, AWaitThatEndsGivesRow25Back) {
  TempFolder place;
  ASSERT_EQ(::mkfifo(place.File("fifo").c_str(), 0600), 0);
  ForwardingPort port(MakePrinterPort(place.File("fifo")));
  WaitRig rig(port);
  WriteFile(rig.program.cardFileName, Record({"only card"}));
  int reader = -1;
  rig.face.onWaitShown = [&] {
    if (reader < 0) reader = ::open(place.File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  };
  std::string rowAtSend;
  port.onSend = [&] { rowAtSend = rig.console.screen().RowText(25); };
  rig.face.Type("pd0");
  EXPECT_EQ(rig.Run(), "");
  ASSERT_GE(reader, 0);
  EXPECT_GE(rig.face.waitShown, 1);
  EXPECT_EQ(rowAtSend, "Which line to sort by? 0 COMPILING..." + std::string(43, ' '));
  char got[64] = {};
  EXPECT_GT(::read(reader, got, sizeof got), 0);
  EXPECT_EQ(std::string(got, 5), "\x1bG\x0eNO");
  ::close(reader);
  // The run went out: its closing line stands on row 25.
  EXPECT_EQ(Cp437TextToUtf8(rig.console.screen().RowText(25)).rfind("Directory of 1 card to ", 0), 0u)
      << rig.console.screen().RowText(25);
}

TEST(PrintWaits, ARunCutShortLeavesNoTemporaryPdf) {
  struct Case {
    const char* what;
    std::function<void()> cut;
    const char* outcome;
  };
  const Case cases[] = {
      // a printer's failure ends the run, not the program: no outcome leaves the run
      {"a failure", [] { throw Failure("the run failed"); }, ""},
      {"the ending signal",
       [] {
         throw Terminated{SIGTERM, {}};
       },
       "Terminated"},
      {"out of memory", [] { throw std::bad_alloc(); }, "bad_alloc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder output;
    ForwardingPort port(MakePdfPort(output.File("cards.pdf")));
    port.onSend = c.cut;
    WaitRig rig(port);
    WriteFile(rig.program.cardFileName, ManyCards());
    rig.face.Type("pd0");
    std::string outcome;
    try {
      outcome = rig.Run();
    } catch (const Terminated&) {
      outcome = "Terminated";
    } catch (const std::bad_alloc&) {
      outcome = "bad_alloc";
    }
    EXPECT_EQ(outcome, c.outcome);
    if (*c.outcome == '\0') {
      EXPECT_EQ(rig.program.printerFailures, std::vector<std::string>{"the run failed"});
    }
    // The port lives on, and its run's temporary file is gone already.
    EXPECT_TRUE(std::filesystem::is_empty(output.path()));
  }
}

}  // namespace
}  // namespace norvella
