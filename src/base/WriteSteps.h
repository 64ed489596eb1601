// The count of write steps (a write, a truncation, a sync, a rename or a removal of a
// file) that the file helpers take, and the crash point that the fault-injection tests
// set: after a given number of steps the process kills itself in the middle of the next
// one, the way a power cut or kill -9 would stop it.
#pragma once

#include <cstdint>

namespace norvella {

// Counts one write step; kills the process (SIGKILL) when the crash point is reached.
void CountWriteStep();

// Whether the next step is the one the crash point stops in; a write then puts only a
// part of its bytes down before it counts the step.
bool NextWriteStepCrashes();

// For the fault-injection tests: the process dies in step `steps` + 1 from now (in the
// very next step for 0); a negative number removes the crash point.
void CrashAfterWriteSteps(int64_t steps);

// The steps counted so far in this process.
int64_t WriteStepsDone();

}  // namespace norvella
