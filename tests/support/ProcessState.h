// What /proc says of a process a test started, so that a test waits for the moment it
// means (the child asleep in the call it is to be interrupted in) instead of sleeping
// and hoping. Every wait has a deadline and says false when it passes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace norvella::testing {

// The state letter of /proc/PID/stat: 'R' running, 'S' asleep in an interruptible call;
// '?' when the process is gone.
char ProcessState(pid_t pid);

// Waits until the process sleeps in the system call `number` (SYS_openat, SYS_write);
// where /proc keeps the call hidden, until it sleeps at all. False after `timeout`.
bool WaitUntilAsleepIn(pid_t pid, long number, std::chrono::milliseconds timeout);

// The wait status of the child once it ends; nothing when it has not ended after
// `timeout` (it is then still running, and the caller decides what to do with it).
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace norvella::testing
