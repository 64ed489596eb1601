// The lock of a vCard folder that export (and the two-way sync) keeps: an exclusive
// flock on the file kVdirLockName inside it, held from before the record of our files
// is read until after it is written, so that two runs never interleave their renames
// and removals. The lock file is never removed (a removed lock file lets a third run
// lock a new one beside a holder) and never opened if a FIFO or device took its name.
#pragma once

#include <string>

#include "base/FileDescriptor.h"

namespace norvella {

inline constexpr const char* kVdirLockName = ".norvella-vdir.lock";

// How long a run waits for another to finish with the folder before it gives up.
inline constexpr int kVdirLockWaitMilliseconds = 3000;

class VdirLock {
 public:
  // Takes the lock of `folder`, waiting up to kVdirLockWaitMilliseconds for a run that
  // holds it; then throws Failure "another export is writing FOLDER ...".
  explicit VdirLock(const std::string& folder);

 private:
  FileDescriptor file_;
};

}  // namespace norvella
