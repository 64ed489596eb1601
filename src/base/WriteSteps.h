// The count of write steps (a write, a truncation, a sync, a rename or a removal of a
// file) that the file helpers take, and the crash point that the fault-injection tests
// set: after a given number of steps the process kills itself in the middle of the next
// one, the way a power cut or kill -9 would stop it. Only the test build has them: the
// sources that count steps are compiled a second time with NORVELLA_TEST_SEAM for the
// tests and benches, and TEST_SEAM(...) marks each hook, which the program drops whole.
#pragma once

#include <cstdint>

#ifdef NORVELLA_TEST_SEAM
#define TEST_SEAM(...) __VA_ARGS__
#else
#define TEST_SEAM(...)
#endif

#ifdef NORVELLA_TEST_SEAM
#include <functional>

namespace norvella {

// Counts one write step; kills the process (SIGKILL) when the crash point is reached.
// Returns the error the step is to fail with (see FailWriteStep), 0 for none.
int CountWriteStep();

// Whether the next step is the one the crash point stops in; a write then puts only a
// part of its bytes down before it counts the step.
bool NextWriteStepCrashes();

// For the fault-injection tests: the process dies in step `steps` + 1 from now (in the
// very next step for 0); a negative number removes the crash point.
void CrashAfterWriteSteps(int64_t steps);

// For the tests of failures: step `steps` + 1 from now fails with `error` when it is a
// sync (a file's, a folder's or the file system's) or the naming of a vdir's new file; a
// negative number removes the failing step.
void FailWriteStep(int64_t steps, int error);

// The steps counted so far in this process.
int64_t WriteStepsDone();

// For the race tests: the next open of the card file waits this long between opening
// the file and taking its lock (0 for no wait); the opens after it do not wait.
void PauseNextLock(int milliseconds);
void PauseBeforeLock();

// For the race tests: `step` runs once, in the next sync or export run, between its
// pairing of the cards with the files and its changes of the paired cards (after it
// added the new ones).
void RunBetweenPairingAndWriting(std::function<void()> step);
void BetweenPairingAndWriting();

}  // namespace norvella
#endif
