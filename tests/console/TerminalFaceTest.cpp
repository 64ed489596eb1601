// The terminal face on a real pseudo-terminal: a child process takes the terminal with a
// TerminalFace and reports each key it reads on a pipe; the test types into the terminal,
// resizes it, signals or abandons the child, and watches what the terminal shows through
// an emulator and what its settings are, up to and after the child gives it back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "VirtualTerminal.h"
#include "base/Failure.h"
#include "console/Keys.h"
#include "console/Screen.h"
#include "console/terminal/TerminalFace.h"
#include "support/ProcessState.h"

namespace norvella {
namespace {

using Clock = std::chrono::steady_clock;

std::string Hex(std::string_view bytes) {
  std::string text;
  char part[4];
  for (char c : bytes) {
    std::snprintf(part, sizeof part, text.empty() ? "%02x" : " %02x", static_cast<unsigned char>(c));
    text += part;
  }
  return text;
}

// The child's side of the report pipe.
class Reporter {
 public:
  explicit Reporter(int fd) : fd_(fd) {}
  void Say(const std::string& line) const {
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t n = ::write(fd_, text.data(), text.size());
  }

 private:
  int fd_;
};

class PtyChild {
 public:
  // Starts `body` in a child whose standard input and output are a new terminal of
  // `rows` x `columns` with the given TERM; the body's result is the child's exit code.
  PtyChild(int rows, int columns, const char* term, const std::function<int(const Reporter&)>& body,
           const char* escDelay = nullptr)
      : terminal(rows, columns) {
    int reportPipe[2];
    if (::pipe(reportPipe) != 0) throw std::runtime_error("pipe");
    struct winsize size = {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      ::close(reportPipe[0]);
      ::setenv("TERM", term, 1);
      if (escDelay) {
        ::setenv("ESCDELAY", escDelay, 1);
      } else {
        ::unsetenv("ESCDELAY");
      }
      int code = 90;
      try {
        code = body(Reporter(reportPipe[1]));
      } catch (const Failure& failure) {
        Reporter(reportPipe[1]).Say(std::string("F ") + failure.what());
        code = 91;
      } catch (...) {
        code = 92;
      }
      ::_exit(code);
    }
    ::close(reportPipe[1]);
    reports_ = reportPipe[0];
  }

  ~PtyChild() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    ::close(reports_);
  }

  void Type(std::string_view bytes) {
    [[maybe_unused]] ssize_t n = ::write(master_, bytes.data(), bytes.size());
  }

  // Reads the terminal and the reports until `done` holds; false after `timeoutMs`.
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (done()) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      struct pollfd fds[2] = {{master_, POLLIN, 0}, {reports_, POLLIN, 0}};
      ::poll(fds, 2, static_cast<int>(std::min<long>(left, 50)));
      char buffer[8192];
      if (master_ >= 0 && (fds[0].revents & POLLIN)) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) terminal.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      }
      if (fds[1].revents & (POLLIN | POLLHUP)) {
        const ssize_t n = ::read(reports_, buffer, sizeof buffer);
        if (n > 0) pendingReport_.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = pendingReport_.find('\n')) != std::string::npos) {
          reports.push_back(pendingReport_.substr(0, end));
          pendingReport_.erase(0, end + 1);
        }
      }
    }
  }

  bool Reported(const std::string& line) const {
    return std::find(reports.begin(), reports.end(), line) != reports.end();
  }
  bool PumpUntilReported(const std::string& line, int timeoutMs = 5000) {
    return PumpUntil([&] { return Reported(line); }, timeoutMs);
  }

  // The settings of the terminal (the master end answers for the slave).
  struct termios Settings() const {
    struct termios settings {};
    ::tcgetattr(master_, &settings);
    return settings;
  }

  void Resize(int rows, int columns) {
    terminal.Resize(rows, columns);
    struct winsize size = {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  void Signal(int signal) { ::kill(pid_, signal); }

  // The terminal is gone: its other end closes.
  void HangUp() {
    ::close(master_);
    master_ = -1;
  }

  // The child's wait status, or -1 when it does not end within `timeoutMs`.
  int Wait(int timeoutMs = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (Clock::now() < end) {
      if (master_ >= 0) PumpUntil([] { return false; }, 20);
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        reaped_ = true;
        if (master_ >= 0) PumpUntil([] { return false; }, 50);  // what it wrote last
        return status;
      }
      if (master_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  // The child's wait status, waiting without reading the terminal, or -1 when it does
  // not end within `timeoutMs`.
  int WaitWithoutReading(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    do {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < end);
    return -1;
  }

  pid_t pid() const { return pid_; }

  VirtualTerminal terminal;
  std::vector<std::string> reports;

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int reports_ = -1;
  bool reaped_ = false;
  std::string pendingReport_;
};

bool Raw(const struct termios& s) {
  return !(s.c_lflag & (ICANON | ECHO | ISIG)) && !(s.c_iflag & (IXON | ICRNL));
}

bool Cooked(const struct termios& s) {
  return (s.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG);
}

// A small screen: "Hello" in bright white on blue at the top left, the underline cursor
// visible at row 3, column 7.
Screen HelloScreen() {
  Screen screen;
  screen.SetColours(Colour::White, Colour::Blue);
  screen.Write("Hello", false);
  screen.SetColours(Colour::LightGrey, Colour::Black);
  screen.MoveCursor({.row = 3, .column = 7, .visible = true, .firstScan = 6, .lastScan = 7});
  return screen;
}

// The child most tests run: shows the hello screen, then reports every key until "q",
// sounding the tone for "t"; an ending signal is reported as "T <signal>".
int KeyLoop(const Reporter& reporter) {
  TerminalFace face;
  face.Present(HelloScreen());
  reporter.Say("ready");
  std::deque<KeyString> keys;
  try {
    for (;;) {
      face.WaitForKeys(keys, INT64_MAX);
      while (!keys.empty()) {
        const KeyString key = keys.front();
        keys.pop_front();
        reporter.Say("K " + Hex(key));
        if (key == "t") {
          face.Tone(440, 2);
          face.Tone(440, 2);  // at once again: one bell only
        }
        if (key == "q") {
          face.Restore();
          face.Restore();
          reporter.Say("restored");
          return 0;
        }
      }
    }
  } catch (const Terminated& terminated) {
    face.Restore();
    reporter.Say("T " + std::to_string(terminated.signal));
    return 7;
  }
}

bool ShowsHello(const VirtualTerminal& t, int row = 1, int column = 1) {
  return t.altScreen() && t.RowText(row).substr(static_cast<size_t>(column - 1), 5) == "Hello";
}

TEST(TerminalFace, TakesTheTerminalReadsKeysAndGivesItBack) {
  const struct {
    const char* term;
    int fore;  // the palette index bright white arrives as
    bool bold;
  } cases[] = {
      {"xterm-256color", 15, false},
      {"linux", 7, true},               // eight colours: bold for bright
      {"no-such-terminal", 15, false},  // no description: the common defaults
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    PtyChild child(25, 80, c.term, KeyLoop);
    // A frame may reach the terminal in more than one read: wait for its end, the cursor.
    ASSERT_TRUE(child.PumpUntil([&] {
      return child.Reported("ready") && ShowsHello(child.terminal) && child.terminal.cursorVisible();
    }));
    const VirtualTerminal& t = child.terminal;
    EXPECT_TRUE(Raw(child.Settings()));
    EXPECT_EQ(t.At(1, 1).fore, c.fore);
    EXPECT_EQ(t.At(1, 1).bold, c.bold);
    EXPECT_EQ(t.At(1, 1).back, 4);  // DOS blue is ECMA-48 colour 4
    EXPECT_EQ(t.At(1, 6).fore, 7);
    EXPECT_EQ(t.CursorRow(), 3);
    EXPECT_EQ(t.CursorColumn(), 7);
    EXPECT_TRUE(t.cursorVisible());
    if (std::string(c.term) == "xterm-256color") {
      EXPECT_TRUE(t.cursorUnderline());
    }
    if (std::string(c.term) == "linux") {
      EXPECT_EQ(t.linuxCursor(), 2);
    }

    // Keys as this kind of terminal sends them, several in one read.
    child.Type("ab\x1b[A\x11\r\xc3\xa9\x7f\x1bOP\x1b[1;5D");
    child.Type("\x1b");  // alone: the ESC key once the timeout runs out
    ASSERT_TRUE(child.PumpUntilReported("K 1b"));
    child.Type("t");
    ASSERT_TRUE(child.PumpUntil([&] { return t.bells() == 1; }));
    child.Type("q");
    ASSERT_TRUE(child.PumpUntilReported("restored"));
    const std::vector<std::string> expected = {"ready", "K 61", "K 62", "K 00 48", "K 11",
                                               "K 0d",  "K 82", "K 08", "K 00 3b", "K 00 73",
                                               "K 1b",  "K 74", "K 71", "restored"};
    EXPECT_EQ(child.reports, expected);
    ASSERT_TRUE(child.PumpUntil([&] { return !t.altScreen(); }));
    EXPECT_TRUE(t.cursorVisible());
    EXPECT_TRUE(Cooked(child.Settings()));
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(t.bells(), 1);
  }
}

TEST(TerminalFace, EscWaitsForTheRestOfASequenceOnlyAsLongAsEscDelaySays) {
  {
    PtyChild child(25, 80, "xterm-256color", KeyLoop, "1000");
    ASSERT_TRUE(child.PumpUntilReported("ready"));
    child.Type("\x1b");
    // The rest of the sequence comes 200 ms later, well past the usual wait: the ESC is
    // held all that time.
    EXPECT_FALSE(child.PumpUntilReported("K 1b", 200));
    child.Type("[A");
    ASSERT_TRUE(child.PumpUntilReported("K 00 48"));
    EXPECT_FALSE(child.Reported("K 1b"));
  }
  {
    PtyChild child(25, 80, "xterm-256color", KeyLoop);
    ASSERT_TRUE(child.PumpUntilReported("ready"));
    const auto typed = Clock::now();
    child.Type("\x1b");
    ASSERT_TRUE(child.PumpUntilReported("K 1b", 2000));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - typed).count();
    EXPECT_GE(waited, 40);
    EXPECT_LT(waited, 1000);
    std::cout << "ESC key delivered after " << waited << " ms\n";
    child.Type("[A");
    ASSERT_TRUE(child.PumpUntilReported("K 41"));
    EXPECT_TRUE(child.Reported("K 5b"));
    EXPECT_FALSE(child.Reported("K 00 48"));
  }
}

TEST(TerminalFace, ResizeShowsTheMessageThenTheScreenAgain) {
  PtyChild child(25, 80, "xterm-256color", KeyLoop);
  ASSERT_TRUE(child.PumpUntil([&] { return child.Reported("ready") && ShowsHello(child.terminal); }));
  child.Resize(23, 80);
  ASSERT_TRUE(child.PumpUntil([&] {
    return child.terminal.RowText(11).find(
               "NORVELLA needs a terminal of at least 80 x 24 (this one is 80 x 23).") != std::string::npos;
  })) << child.terminal.RowText(11);
  EXPECT_FALSE(child.terminal.cursorVisible());
  child.Resize(31, 100);
  ASSERT_TRUE(
      child.PumpUntil([&] { return ShowsHello(child.terminal, 4, 11) && child.terminal.cursorVisible(); }));
  EXPECT_EQ(child.terminal.RowText(11).find("NORVELLA"), std::string::npos);
  EXPECT_TRUE(child.terminal.cursorVisible());
  EXPECT_EQ(child.terminal.CursorRow(), 3 + 3);
  EXPECT_EQ(child.terminal.CursorColumn(), 10 + 7);
  child.Type("q");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(TerminalFace, EndingSignalsAndHangUpUnwindTheRun) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    PtyChild child(25, 80, "xterm-256color", KeyLoop);
    ASSERT_TRUE(child.PumpUntil([&] { return child.Reported("ready") && ShowsHello(child.terminal); }));
    child.Signal(signal);
    ASSERT_TRUE(child.PumpUntilReported("T " + std::to_string(signal)));
    ASSERT_TRUE(child.PumpUntil([&] { return !child.terminal.altScreen(); }));
    EXPECT_TRUE(Cooked(child.Settings()));
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  }
  // The terminal goes away under the program; also when it was started with SIGHUP
  // ignored, so that only the end of its input tells.
  for (bool ignoringHangUp : {false, true}) {
    SCOPED_TRACE(ignoringHangUp ? "SIGHUP ignored" : "SIGHUP");
    PtyChild child(25, 80, "xterm-256color", [ignoringHangUp](const Reporter& reporter) {
      if (ignoringHangUp) ::signal(SIGHUP, SIG_IGN);
      return KeyLoop(reporter);
    });
    ASSERT_TRUE(child.PumpUntil([&] { return child.Reported("ready") && ShowsHello(child.terminal); }));
    child.HangUp();
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    child.PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(child.Reported("T " + std::to_string(SIGHUP)));
  }
}

// A child that takes the terminal and then never looks at it again; each time a signal's
// handler has run it says which ending signal is noted.
int Busy(const Reporter& reporter) {
  TerminalFace face;
  face.Present(HelloScreen());
  // The ending signals are held until the wait takes them, so that one sent right after
  // "ready" cannot come before the wait and leave it waiting for ever.
  sigset_t ending, waiting;
  sigemptyset(&ending);
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&ending, signal);
  ::sigprocmask(SIG_BLOCK, &ending, &waiting);
  reporter.Say("ready");
  for (;;) {
    ::sigsuspend(&waiting);
    // Another signal (a resize) may wake the wait too: say which ending signal is noted.
    reporter.Say("noted " + std::to_string(EndingSignal()));
  }
}

TEST(TerminalFace, ASecondSignalBeforeTheFirstIsHandledEndsAtOnce) {
  PtyChild child(25, 80, "xterm-256color", Busy);
  ASSERT_TRUE(child.PumpUntil([&] { return child.Reported("ready") && ShowsHello(child.terminal); }));
  child.Signal(SIGTERM);
  ASSERT_TRUE(child.PumpUntil([&] { return child.Reported("noted " + std::to_string(SIGTERM)); }));
  EXPECT_TRUE(child.terminal.altScreen());  // the first one only waits to be handled
  child.Signal(SIGINT);
  const int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT) << status;
  EXPECT_FALSE(child.terminal.altScreen());
  EXPECT_TRUE(child.terminal.cursorVisible());
  EXPECT_TRUE(Cooked(child.Settings()));
}

// A closing terminal hangs up twice, once itself and once through the exiting shell: the
// second hang-up leaves the run to end in its own time (keeping a half-typed card), and
// only a signal of another kind cuts it short.
TEST(TerminalFace, ARepeatedHangUpIsNoSecondSignal) {
  PtyChild child(25, 80, "xterm-256color", Busy);
  ASSERT_TRUE(child.PumpUntil([&] { return child.Reported("ready") && ShowsHello(child.terminal); }));
  const std::string noted = "noted " + std::to_string(SIGHUP);
  child.Signal(SIGHUP);
  ASSERT_TRUE(child.PumpUntil([&] { return child.Reported(noted); }));
  const auto reportsAfterFirst = std::count(child.reports.begin(), child.reports.end(), noted);
  child.Signal(SIGHUP);
  ASSERT_TRUE(child.PumpUntil(
      [&] { return std::count(child.reports.begin(), child.reports.end(), noted) > reportsAfterFirst; }));
  EXPECT_TRUE(child.terminal.altScreen());
  child.Signal(SIGTERM);
  const int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
  EXPECT_TRUE(Cooked(child.Settings()));
}

// A terminal that takes no more output (a stalled connection, a frozen window): the
// program sits in a write to it, and an ending signal still ends the run at once.
TEST(TerminalFace, AnEndingSignalEndsAWriteTheTerminalKeepsWaiting) {
  PtyChild child(25, 80, "xterm-256color", [](const Reporter& reporter) {
    TerminalFace face;
    Screen one = HelloScreen();
    Screen other;
    for (int row = 1; row <= kScreenRows; ++row) {
      one.MoveCursor({.row = row, .column = 1});
      one.Write(std::string(kScreenColumns, 'x'), false);
      other.MoveCursor({.row = row, .column = 1});
      other.Write(std::string(kScreenColumns, 'o'), false);
    }
    reporter.Say("ready");
    std::deque<KeyString> keys;
    try {
      for (int n = 0;; ++n) {
        face.Present(n % 2 ? one : other);  // every cell changes: screens of output
        face.TakeKeys(keys);
      }
    } catch (const Terminated& terminated) {
      face.Restore();
      reporter.Say("T " + std::to_string(terminated.signal));
      return 7;
    }
  });
  ASSERT_TRUE(child.PumpUntilReported("ready"));
  // Nothing reads the terminal from here on: its buffer fills and the write waits.
  ASSERT_TRUE(testing::WaitUntilAsleepIn(child.pid(), SYS_write, std::chrono::seconds(5)))
      << "the child never waited in a write to the terminal";
  const auto sent = Clock::now();
  child.Signal(SIGTERM);
  const int status = child.WaitWithoutReading(3000);
  const auto took = Clock::now() - sent;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  std::printf("SIGTERM to the end of a run stuck writing to the terminal: %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_TRUE(child.PumpUntilReported("T " + std::to_string(SIGTERM), 1000));
  EXPECT_TRUE(Cooked(child.Settings()));
}

TEST(TerminalFace, ACrashGivesTheTerminalBackAndStillCrashes) {
  for (int signal : {SIGABRT, SIGSEGV}) {
    SCOPED_TRACE(signal);
    PtyChild child(25, 80, "xterm-256color", [signal](const Reporter& reporter) {
      TerminalFace face;
      face.Present(HelloScreen());
      reporter.Say("ready");
      struct rlimit noCore = {0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      std::deque<KeyString> keys;
      while (keys.empty()) face.WaitForKeys(keys, INT64_MAX);  // crashes when told to
      if (signal == SIGABRT) std::abort();
      ::raise(signal);
      return 0;
    });
    ASSERT_TRUE(child.PumpUntil([&] { return child.Reported("ready") && ShowsHello(child.terminal); }));
    child.Type("c");
    const int status = child.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(child.terminal.altScreen());
    EXPECT_TRUE(Cooked(child.Settings()));
  }
}

void Elsewhere(int) {}

// Which of the face's signals have a handler (not the default, not ignored) other than
// the one they had in `before`, as " SIGNAL" each; a sanitizer's own handlers stay aside.
using Dispositions = std::vector<void (*)(int)>;
constexpr int kFaceSignals[] = {SIGINT, SIGTERM, SIGHUP,  SIGWINCH, SIGSEGV, SIGABRT, SIGBUS,
                                SIGFPE, SIGILL,  SIGTSTP, SIGTTIN,  SIGTTOU, SIGCONT};
Dispositions Handlers() {
  Dispositions handlers;
  for (int signal : kFaceSignals) {
    struct sigaction now;
    ::sigaction(signal, nullptr, &now);
    handlers.push_back(now.sa_handler);
  }
  return handlers;
}
std::string CaughtBeyond(const Dispositions& before) {
  const Dispositions now = Handlers();
  std::string caught;
  for (size_t i = 0; i < now.size(); ++i) {
    if (now[i] != SIG_DFL && now[i] != SIG_IGN && now[i] != before[i])
      caught.append(" ").append(std::to_string(kFaceSignals[i]));
  }
  return caught;
}

// A process forked while the face holds the terminal (the print-queue submission) has
// none of the face's handlers and does not hold the terminal: a stop there would give
// the terminal back and take it again beside the run, a tone or a frame would reach it.
TEST(TerminalFace, AChildForkedBesideTheFaceHoldsNothingOfIt) {
  PtyChild child(25, 80, "xterm-256color", [](const Reporter& reporter) {
    const Dispositions before = Handlers();
    TerminalFace face;
    face.Present(HelloScreen());
    reporter.Say("face:" + CaughtBeyond(before));
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      reporter.Say("child:" + CaughtBeyond(before));
      face.Tone(440, 2);
      Screen screen;
      screen.Write("CHILD", false);
      face.Present(screen);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(grandchild, &status, 0);
    reporter.Say("child ended");
    std::deque<KeyString> keys;
    while (keys.empty()) face.WaitForKeys(keys, INT64_MAX);
    face.Restore();
    return 0;
  });
  ASSERT_TRUE(child.PumpUntilReported("child ended")) << ::testing::PrintToString(child.reports);
  EXPECT_EQ(child.reports.at(0), "face: 2 15 1 28 11 6 7 8 4 20 21 22 18");
  EXPECT_EQ(child.reports.at(1), "child:");
  child.PumpUntil([] { return false; }, 100);
  EXPECT_EQ(child.terminal.bells(), 0);
  EXPECT_TRUE(ShowsHello(child.terminal));
  child.Type("q");
  EXPECT_EQ(child.Wait(), 0);
}

// Giving the terminal back puts back the old handler of each signal only where the
// face's own is still in place: one installed since stays.
TEST(TerminalFace, RestoreKeepsAHandlerInstalledSince) {
  PtyChild child(25, 80, "xterm-256color", [](const Reporter& reporter) {
    const Dispositions before = Handlers();
    TerminalFace face;
    face.Present(HelloScreen());
    ::signal(SIGWINCH, Elsewhere);
    ::signal(SIGTERM, Elsewhere);
    face.Restore();
    reporter.Say("after:" + CaughtBeyond(before));
    return 0;
  });
  ASSERT_TRUE(child.PumpUntil([&] { return child.reports.size() == 1; }))
      << ::testing::PrintToString(child.reports);
  EXPECT_EQ(child.reports[0], "after: 15 28");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(TerminalFace, RefusesWhatIsNotATerminal) {
  const int saved = ::dup(STDIN_FILENO);
  const int null = ::open("/dev/null", O_RDONLY);
  ::dup2(null, STDIN_FILENO);
  std::string message;
  try {
    TerminalFace face;
  } catch (const Failure& failure) {
    message = failure.what();
  }
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::close(null);
  EXPECT_EQ(message, "standard input is not a terminal");
}

}  // namespace
}  // namespace norvella
