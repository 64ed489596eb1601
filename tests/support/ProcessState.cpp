// /proc/PID/syscall names the call a process is blocked in: its number first, or
// "running" while it runs, or -1 between calls. Reading it needs the right to trace the
// process, which a parent has over its child unless the system forbids all tracing.
#include "support/ProcessState.h"

#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace norvella::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollPause = std::chrono::milliseconds(1);

std::string ProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

enum class InCall { kYes, kNo, kHidden };

// Whether the process is blocked in system call `number`.
InCall BlockedIn(pid_t pid, long number) {
  const std::string text = ProcFile(pid, "syscall");
  if (text.empty()) return InCall::kHidden;
  std::istringstream words(text);
  long call = -1;
  return words >> call && call == number ? InCall::kYes : InCall::kNo;
}

}  // namespace

char ProcessState(pid_t pid) {
  const std::string text = ProcFile(pid, "stat");
  // The name in parentheses may hold spaces; the state follows the last ')'.
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

bool WaitUntilAsleepIn(pid_t pid, long number, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  do {
    // Asleep before and after: the call read is the one it sleeps in, not one it has left.
    if (ProcessState(pid) == 'S' && BlockedIn(pid, number) != InCall::kNo && ProcessState(pid) == 'S') {
      return true;
    }
    std::this_thread::sleep_for(kPollPause);
  } while (Clock::now() < end);
  return false;
}

std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  do {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return std::nullopt;
    std::this_thread::sleep_for(kPollPause);
  } while (Clock::now() < end);
  return std::nullopt;
}

}  // namespace norvella::testing
