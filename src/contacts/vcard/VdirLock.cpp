// The wait polls a non-blocking flock, so that the ending signal is looked at between
// tries and the wait has an end; a lock is released by the kernel when its holder
// ends, however it ends.
#include "contacts/vcard/VdirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

#include <cerrno>

#include "base/Ending.h"
#include "base/Failure.h"
#include "base/RegularFiles.h"
#include "base/VisibleText.h"

namespace norvella {

namespace {

constexpr int kPollMilliseconds = 20;

}  // namespace

VdirLock::VdirLock(const std::string& folder) {
  const std::string path = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + kVdirLockName;
  bool created = false;
  file_ = OpenOrCreateRegularFile(path, O_RDWR, created);
  for (int waited = 0;; waited += kPollMilliseconds) {
    if (::flock(file_.get(), LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) throw Failure(SystemMessage(path, errno));
    EndIfSignalled();
    if (waited >= kVdirLockWaitMilliseconds) {
      throw Failure("another export is writing " + VisibleText(folder) + " (it holds " + kVdirLockName +
                    "); nothing was changed");
    }
    const timespec pause{0, kPollMilliseconds * 1000000L};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace norvella
