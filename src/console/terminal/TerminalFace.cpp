// The terminal face: termios, the wake pipe, the signal handlers and the poll loop.
// Signal handlers only set flags and write the wake pipe, except when the terminal must
// be given back at once (a second ending signal, a crash): then they write the leaving
// bytes computed in advance and put the saved settings back, both async-signal-safe.
// Only one face can hold the terminal at a time, since the handlers share its state. A
// process forked while a face holds the terminal starts with none of it: the child's
// copy of the handlers and of the taken flag are reset as it is made.
#include "console/terminal/TerminalFace.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/Failure.h"
#include "base/VisibleText.h"
#include "console/KeyDecoder.h"
#include "console/SystemClock.h"
#include "console/terminal/ScreenPainter.h"
#include "console/terminal/TerminalDescription.h"

namespace norvella {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP,  SIGWINCH, SIGSEGV, SIGABRT, SIGBUS,
                                   SIGFPE, SIGILL,  SIGTSTP, SIGTTIN,  SIGTTOU, SIGCONT};
constexpr int kSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];

const KeyString kKeyCtrlZ = "\x1a";

constexpr int64_t kDefaultEscapeDelayMs = 50;
constexpr int64_t kToneGapMs = 50;
// A record loop asks for keys at every step; looking at the terminal more often than
// this costs a system call per record and gains nothing a typist could notice.
constexpr int64_t kTakeKeysGapMs = 2;
// How long giving the terminal back waits for a terminal that takes no output.
constexpr int kLeaveWaitMs = 500;

// Shared with the signal handlers.
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gStopped = 0;    // given back for a stop; to be taken again in the foreground
volatile sig_atomic_t gContinued = 0;  // the run went on after a stop: the screen is to be taken again
volatile sig_atomic_t gTaken = 0;      // the terminal is in our settings and on the alternate screen
int gWakeRead = -1;
int gWakeWrite = -1;
struct termios gSavedSettings;
struct termios gRawSettings;
char gLeaveBytes[256];
size_t gLeaveLength = 0;
bool gFaceExists = false;
// Each handled signal's disposition before the face, and the handler the face put in
// its place (nullptr where it left the signal alone: one ignored from the start).
struct sigaction gPrevious[kSignalCount];
void (*gOurs[kSignalCount])(int) = {};

void Wake() {
  if (gWakeWrite >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = ::write(gWakeWrite, &byte, 1);
  }
}

// Writes the leaving bytes without ever blocking: a terminal that takes no output (a
// stalled connection, output stopped) gets what fits within `waitMs`, so that giving the
// terminal back cannot keep the run from ending. The descriptor is non-blocking only for
// these few writes. Async-signal-safe.
void WriteLeaveBytes(int waitMs) {
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags >= 0) ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  size_t done = 0;
  int waited = 0;
  while (done < gLeaveLength) {
    const ssize_t n = ::write(STDOUT_FILENO, gLeaveBytes + done, gLeaveLength - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waited < waitMs) {
      struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
      ::poll(&out, 1, 20);  // a stopped terminal may say "ready" and still refuse
      waited += 20;
    } else {
      break;
    }
  }
  if (flags >= 0) ::fcntl(STDOUT_FILENO, F_SETFL, flags);
}

// Async-signal-safe: gives the terminal back from inside a handler.
void GiveBackFromHandler() {
  if (!gTaken) return;
  gTaken = 0;
  WriteLeaveBytes(0);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedSettings);
}

void OnEndSignal(int signal) {
  const int savedErrno = errno;
  // A closing terminal hangs up twice (its own hang-up, then the shell's as it exits); only
  // a second signal of another kind, or a second SIGINT or SIGTERM, is someone insisting.
  // A run already unwinding (keeping the card being typed on its way) is left to finish.
  if (EndingSignal() != 0 && !EndingUnderWay() && !(signal == SIGHUP && EndingSignal() == SIGHUP)) {
    // The run did not get round to ending after the first one: end here.
    GiveBackFromHandler();
    ::_exit(128 + signal);
  }
  NoteEndingSignal(signal);
  Wake();
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  gResized = 1;
  Wake();
  errno = savedErrno;
}

bool InForeground() {
  return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

// Raw mode again after the run was stopped and continued; the poll loop then enters the
// alternate screen again and repaints it whole.
void TakeBackFromHandler() {
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gRawSettings);
  gStopped = 0;
  gTaken = 1;
  gContinued = 1;
  Wake();
}

// A stop request (kill -TSTP, or a read or write from the background): the terminal is
// given back for the shell, the run stops, and when it goes on in the foreground it takes
// the terminal again. From the background the terminal is left alone.
void OnStop(int signal) {
  const int savedErrno = errno;
  if (gTaken) {
    if (InForeground()) {
      GiveBackFromHandler();
    } else {
      gTaken = 0;
    }
    gStopped = 1;
  }
  struct sigaction stop, mine;
  std::memset(&stop, 0, sizeof stop);
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(signal, &stop, &mine);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);  // the run stops here until it is continued
  ::pthread_sigmask(SIG_BLOCK, &only, nullptr);
  ::sigaction(signal, &mine, nullptr);
  if (gStopped && InForeground()) TakeBackFromHandler();
  errno = savedErrno;
}

// Continued after a stop we could not see (SIGSTOP), or brought to the foreground after
// going on in the background: the shell may have changed the terminal's settings.
void OnContinue(int) {
  const int savedErrno = errno;
  if ((gTaken || gStopped) && InForeground()) TakeBackFromHandler();
  errno = savedErrno;
}

// The handler was installed with SA_RESETHAND, so the re-raised signal takes its
// default course (a core dump) once the handler returns.
void OnCrash(int signal) {
  GiveBackFromHandler();
  ::raise(signal);
}

int64_t EscapeDelayMs() {
  const char* setting = std::getenv("ESCDELAY");
  if (setting == nullptr || *setting == '\0') return kDefaultEscapeDelayMs;
  char* end = nullptr;
  const long value = std::strtol(setting, &end, 10);
  if (*end != '\0' || value < 0) return kDefaultEscapeDelayMs;
  return std::min<long>(value, 10000);
}

void BlockHandledSignals(int how, sigset_t* old) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kHandledSignals) sigaddset(&set, signal);
  ::pthread_sigmask(how, &set, old);
}

// Puts back the disposition the face found for each signal where the face's own handler
// is still in place; one that someone installed since is theirs to keep.
// Async-signal-safe.
void PutBackHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (gOurs[i] == nullptr) continue;
    struct sigaction now;
    if (::sigaction(kHandledSignals[i], nullptr, &now) == 0 && now.sa_handler == gOurs[i]) {
      ::sigaction(kHandledSignals[i], &gPrevious[i], nullptr);
    }
    gOurs[i] = nullptr;
  }
}

// In a child forked while the face holds the terminal (the print-queue submission):
// the terminal is the parent's, and so are the handlers that act on it.
void ForgetTerminalInChild() {
  if (!gFaceExists) return;
  PutBackHandlers();
  gTaken = 0;
  gStopped = 0;
  gContinued = 0;
  gResized = 0;
  gWakeRead = gWakeWrite = -1;
  gFaceExists = false;
}

}  // namespace

struct TerminalFace::State {
  explicit State(TerminalDescription description)
      : painter(description.capabilities), decoder(std::move(description.extraKeys)) {}

  ScreenPainter painter;
  KeyDecoder decoder;
  int rows = kScreenRows;
  int columns = kScreenColumns;
  std::optional<Screen> lastScreen;  // the model as last presented, for repaints after a resize
  int64_t escapeDelayMs = kDefaultEscapeDelayMs;
  int64_t escapeDeadlineMs = 0;
  int64_t lastToneMs = INT64_MIN / 2;
  int64_t lastLookMs = INT64_MIN / 2;

  void QuerySize();
  // Writes all of `bytes`; false when the terminal is gone, or when an ending signal cut
  // a write short (the signal interrupts a write the terminal keeps waiting).
  bool Send(std::string_view bytes);
  void SendOrEnd(std::string_view bytes);
  void Look(int timeoutMs, std::deque<KeyString>& keys);
  void ReadInput(std::deque<KeyString>& keys);
};

void TerminalFace::State::QuerySize() {
  struct winsize size;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  } else {
    rows = kScreenRows;  // a terminal that cannot say is taken to be of the screen's size
    columns = kScreenColumns;
  }
}

bool TerminalFace::State::Send(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if ((n >= 0 && static_cast<size_t>(n) < bytes.size() - done) || (n < 0 && errno == EINTR)) {
      if (EndingSignal() != 0) return false;
    }
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
      ::poll(&out, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

// A terminal that takes no more output has hung up: the run ends as by SIGHUP (or by the
// ending signal that cut the write short).
void TerminalFace::State::SendOrEnd(std::string_view bytes) {
  if (Send(bytes)) return;
  NoteEndingSignal(SIGHUP);
  EndIfSignalled();
}

void TerminalFace::State::ReadInput(std::deque<KeyString>& keys) {
  char buffer[4096];
  const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    const std::string_view bytes(buffer, static_cast<size_t>(n));
    const bool wasPending = decoder.EscapePending();
    const size_t before = keys.size();
    decoder.Feed(bytes, keys);
    // In raw mode the terminal sends Ctrl+Z as a byte; like the suspend character of a
    // cooked terminal it stops the job, keys before and after it keeping their order.
    const auto suspend =
        std::remove(keys.begin() + static_cast<std::ptrdiff_t>(before), keys.end(), kKeyCtrlZ);
    if (suspend != keys.end()) {
      keys.erase(suspend, keys.end());
      ::kill(0, SIGTSTP);
    }
    if (decoder.EscapePending() && (!wasPending || bytes.find('\x1b') != std::string_view::npos)) {
      escapeDeadlineMs = SystemMonotonicMs() + escapeDelayMs;
    }
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
    NoteEndingSignal(SIGHUP);  // end of input: the terminal is gone
  }
}

// One poll of the terminal and the wake pipe, then whatever it brought.
void TerminalFace::State::Look(int timeoutMs, std::deque<KeyString>& keys) {
  // While the terminal is given back for a stop, only the wake pipe is watched.
  struct pollfd fds[2] = {{gTaken ? STDIN_FILENO : -1, POLLIN, 0}, {gWakeRead, POLLIN, 0}};
  const int ready = ::poll(fds, 2, timeoutMs);
  if (ready < 0 && errno != EINTR) throw Failure(SystemMessage("terminal", errno));
  lastLookMs = SystemMonotonicMs();
  if (ready > 0 && (fds[1].revents & POLLIN)) {
    char drain[64];
    while (::read(gWakeRead, drain, sizeof drain) > 0) {
    }
  }
  if (gContinued) {
    gContinued = 0;
    SendOrEnd(painter.EnterBytes());
    gResized = 1;
  }
  if (gResized && gTaken) {
    gResized = 0;
    QuerySize();
    painter.Invalidate();
    if (lastScreen) SendOrEnd(painter.Paint(*lastScreen, rows, columns));
  }
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) ReadInput(keys);
  if (decoder.EscapePending() && lastLookMs >= escapeDeadlineMs) decoder.Timeout(keys);
  EndIfSignalled();
}

TerminalFace::TerminalFace() {
  if (!::isatty(STDIN_FILENO)) throw Failure("standard input is not a terminal");
  if (!::isatty(STDOUT_FILENO)) throw Failure("standard output is not a terminal");
  if (gFaceExists) throw Failure("the terminal is already in use");
  struct termios saved;
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) throw Failure(SystemMessage("terminal settings", errno));
  TerminalDescription description = DescribeTerminal();
  if (!description.movesCursor) {
    throw Failure("this terminal (TERM=" + VisibleText(description.term) +
                  ") cannot place the cursor, so NORVELLA cannot draw its screen; run it in a terminal "
                  "emulator, or set TERM to the type of the terminal you use (for example xterm-256color)");
  }
  int wake[2];
  if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) throw Failure(SystemMessage("pipe", errno));

  state_ = std::make_unique<State>(std::move(description));
  state_->escapeDelayMs = EscapeDelayMs();
  gFaceExists = true;
  ForgetEndingSignal();
  gResized = 0;
  gWakeRead = wake[0];
  gWakeWrite = wake[1];
  gSavedSettings = saved;
  const std::string leave = state_->painter.LeaveBytes();
  gLeaveLength = std::min(leave.size(), sizeof gLeaveBytes);
  std::memcpy(gLeaveBytes, leave.data(), gLeaveLength);

  static const bool childResetRegistered = ::pthread_atfork(nullptr, nullptr, ForgetTerminalInChild) == 0;
  (void)childResetRegistered;
  for (int i = 0; i < kSignalCount; ++i) {
    const int signal = kHandledSignals[i];
    gOurs[i] = nullptr;
    ::sigaction(signal, nullptr, &gPrevious[i]);
    const bool isEnd =
        std::find(std::begin(kEndSignals), std::end(kEndSignals), signal) != std::end(kEndSignals);
    const bool isStop =
        std::find(std::begin(kStopSignals), std::end(kStopSignals), signal) != std::end(kStopSignals);
    // Started with it ignored (nohup, a shell without job control): it stays ignored.
    if ((isEnd || isStop) && gPrevious[i].sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    for (int end : kEndSignals) sigaddset(&action.sa_mask, end);
    if (signal == SIGWINCH) {
      action.sa_handler = OnResize;
      action.sa_flags = SA_RESTART;
    } else if (isStop) {
      action.sa_handler = OnStop;
      action.sa_flags = SA_RESTART;
    } else if (signal == SIGCONT) {
      action.sa_handler = OnContinue;
      action.sa_flags = SA_RESTART;
    } else if (std::find(std::begin(kCrashSignals), std::end(kCrashSignals), signal) !=
               std::end(kCrashSignals)) {
      action.sa_handler = OnCrash;
      action.sa_flags = SA_RESETHAND;
    } else {
      // Not restarted: a write the terminal keeps waiting is cut short, and the run ends.
      action.sa_handler = OnEndSignal;
      action.sa_flags = 0;
      sigemptyset(&action.sa_mask);  // a second ending signal must reach its handler at once
    }
    ::sigaction(signal, &action, nullptr);
    gOurs[i] = action.sa_handler;
  }

  struct termios raw = saved;
  ::cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  gRawSettings = raw;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
    const int error = errno;
    PutBackHandlers();
    ::close(gWakeRead);
    ::close(gWakeWrite);
    gWakeRead = gWakeWrite = -1;
    gFaceExists = false;
    throw Failure(SystemMessage("terminal settings", error));
  }
  gTaken = 1;
  state_->QuerySize();
  state_->Send(state_->painter.EnterBytes());
}

TerminalFace::~TerminalFace() {
  Restore();
  ::close(gWakeRead);
  ::close(gWakeWrite);
  gWakeRead = gWakeWrite = -1;
  gFaceExists = false;
}

void TerminalFace::Restore() {
  if (!gTaken && !gStopped) return;
  // With the signals held, no handler can give the terminal back a second time midway;
  // any that arrived meanwhile meet their old dispositions when they are let through.
  sigset_t old;
  BlockHandledSignals(SIG_BLOCK, &old);
  if (gTaken) {
    gTaken = 0;
    WriteLeaveBytes(kLeaveWaitMs);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedSettings);
  }
  gStopped = 0;
  PutBackHandlers();
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void TerminalFace::Present(const Screen& screen) {
  if (!gTaken) return;
  state_->lastScreen = screen;
  state_->SendOrEnd(state_->painter.Paint(screen, state_->rows, state_->columns));
}

void TerminalFace::TakeKeys(std::deque<KeyString>& keys) {
  EndIfSignalled();
  if (!gTaken) return;
  const int64_t now = MonotonicMs();
  if (now - state_->lastLookMs < kTakeKeysGapMs && !gResized) return;
  state_->Look(0, keys);
}

void TerminalFace::WaitForKeys(std::deque<KeyString>& keys, int64_t deadlineMs) {
  EndIfSignalled();
  if (!gTaken && !gStopped) return;
  int64_t until = deadlineMs;
  if (state_->decoder.EscapePending()) until = std::min(until, state_->escapeDeadlineMs);
  int timeoutMs = -1;
  if (until != INT64_MAX) {
    timeoutMs = static_cast<int>(std::clamp<int64_t>(until - MonotonicMs(), 0, INT_MAX));
  }
  state_->Look(timeoutMs, keys);
}

void TerminalFace::Tone(int, int) {
  if (!gTaken) return;
  const int64_t now = MonotonicMs();
  if (now - state_->lastToneMs < kToneGapMs) return;
  state_->lastToneMs = now;
  state_->SendOrEnd("\a");
}

int64_t TerminalFace::MonotonicMs() {
  return SystemMonotonicMs();
}

LocalTime TerminalFace::Now() {
  return SystemLocalTime();
}

}  // namespace norvella
