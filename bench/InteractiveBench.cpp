// The program on a pseudo-terminal of 80 x 25, as a user meets it, in a temporary folder
// with 1,000 cards: the time from start to the main menu on the terminal, the processor
// time it takes while it waits at the main menu (the clock ticks once a second) and how
// often it wakes there, and the bytes it sends to the terminal for each character typed
// into a card line.
// Goals: idle below 0.01% of a core; a few bytes per typed character.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchCards.h"
#include "BenchSupport.h"

namespace {

using bench::Median;
using bench::SecondsSince;
using bench::TempFolder;

constexpr double kIdleSeconds = 10.0;

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// Everything the terminal receives within `quietMs` of the last byte, up to `limitMs`.
std::string ReadUntilQuiet(int fd, int quietMs, int limitMs = 5000) {
  std::string bytes;
  const auto start = std::chrono::steady_clock::now();
  char buffer[65536];
  while (SecondsSince(start) * 1000 < limitMs) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, quietMs) <= 0) break;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

// Nanoseconds the process has run on a processor, and the times it was given one.
struct Scheduling {
  int64_t running = -1;
  int64_t waiting = -1;
  int64_t slices = -1;
};
Scheduling SchedulingOf(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  Scheduling s;
  schedstat >> s.running >> s.waiting >> s.slices;
  if (s.running < 0 || s.slices < 0) Fail("the process's processor time cannot be read");
  return s;
}

}  // namespace

int main() {
  TempFolder folder;
  bench::MakeCardFile(folder.File("vant.m"), 1000);

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) Fail("forkpty failed");
  if (pid == 0) {
    const std::string at = folder.File("");
    if (::chdir(at.c_str()) != 0) ::_exit(127);
    ::setenv("TERM", "xterm", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("NORVELLA_PRINTER");
    ::execl(NORVELLA_BINARY, "norvella", static_cast<char*>(nullptr));
    ::_exit(127);
  }

  // The main menu is drawn when its bar has arrived (its letters are in their own colour).
  std::string screen;
  double startUp = -1;
  while (SecondsSince(started) < 10) {
    screen += ReadUntilQuiet(master, 20, 100);
    if (screen.find(")uit") != std::string::npos) {
      startUp = SecondsSince(started);
      break;
    }
  }
  if (startUp < 0) {
    std::fwrite(screen.data(), 1, screen.size(), stderr);
    Fail("\nthe main menu did not appear");
  }
  ReadUntilQuiet(master, 300);

  const Scheduling before = SchedulingOf(pid);
  const auto idleStart = std::chrono::steady_clock::now();
  int64_t idleBytes = 0;
  while (SecondsSince(idleStart) < kIdleSeconds) {
    idleBytes += static_cast<int64_t>(ReadUntilQuiet(master, 1100, 1100).size());
  }
  const double idleSeconds = SecondsSince(idleStart);
  const Scheduling after = SchedulingOf(pid);
  const double idleShare = static_cast<double>(after.running - before.running) / 1e9 / idleSeconds;
  const double wakeUps = static_cast<double>(after.slices - before.slices) / idleSeconds;

  // E)nter, then a card line typed one character at a time; the median leaves out the
  // characters that share their moment with a tick of the clock.
  if (::write(master, "e", 1) != 1) Fail("cannot type");
  ReadUntilQuiet(master, 200);
  std::vector<double> perCharacter;
  const std::string typed = "the quick brown fox jumps over the lazy dog";
  for (char c : typed) {
    if (::write(master, &c, 1) != 1) Fail("cannot type");
    perCharacter.push_back(static_cast<double>(ReadUntilQuiet(master, 40).size()));
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  ::close(master);

  std::printf("start-up to the main menu on a terminal: %.1f ms (1,000 cards)\n", startUp * 1e3);
  std::printf(
      "idle at the main menu: %.4f%% of a core over %.0f s, %.1f wake-ups a second, %.0f bytes a second to "
      "the "
      "terminal\n",
      idleShare * 100, idleSeconds, wakeUps, static_cast<double>(idleBytes) / idleSeconds);
  std::printf("typing into a card line: %.0f bytes to the terminal per character (median of %zu)\n",
              Median(perCharacter), perCharacter.size());
  std::printf("goal (idle <= 0.01%% of a core): %s\n", idleShare <= 0.0001 ? "met" : "NOT met");
  std::printf("goal (a few bytes per typed character): %s\n", Median(perCharacter) <= 8 ? "met" : "NOT met");
  return 0;
}
