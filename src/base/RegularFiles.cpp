// O_NONBLOCK makes the open of a FIFO return at once (or fail with ENXIO), so fstat can
// tell what was opened before any read or write; the flag is cleared again for a
// regular file, where it means nothing to reads and writes anyway.
#include "base/RegularFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/Ending.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/VisibleText.h"

namespace norvella {

namespace {

// Rounds of "absent, then present" before the create-or-open loop gives up: another
// program would have to create and remove the file this many times in a row.
constexpr int kOpenRounds = 100;

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

Failure NotRegular(const std::string& path, const std::string& kind) {
  return Failure(path + ": not a regular file (" + kind + ")");
}

// The Failure for a name that is a symbolic link leading nowhere, if it is one.
bool IsDanglingLink(const std::string& path, std::string& message) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
  if (::stat(path.c_str(), &info) == 0 || errno != ENOENT) return false;
  char target[4096];
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
  const std::string shown =
      length < 0 ? "?" : VisibleText(std::string_view(target, static_cast<size_t>(length)));
  message = path + ": a symbolic link to \"" + shown + "\", which does not exist";
  return true;
}

}  // namespace

bool NamesOpenFile(const std::string& path, int fd) {
  struct stat named, open;
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

std::string NonRegularKind(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return "";
  return KindOf(info.st_mode);
}

FileDescriptor OpenRegularFile(const std::string& path, int flags) {
  FileDescriptor fd(OpenRetrying(path, flags | O_NONBLOCK));
  if (!fd) {
    const int err = errno;
    // A FIFO without a reader refuses a non-blocking open for writing (ENXIO).
    const std::string kind = NonRegularKind(path);
    if (!kind.empty()) throw NotRegular(path, kind);
    std::string message;
    if (err == ENOENT && IsDanglingLink(path, message)) throw Failure(message);
    errno = err;
    return fd;
  }
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) throw Failure(SystemMessage(path, errno));
  if (!S_ISREG(info.st_mode)) throw NotRegular(path, KindOf(info.st_mode));
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    throw Failure(SystemMessage(path, errno));
  }
  return fd;
}

FileDescriptor OpenOrCreateRegularFile(const std::string& path, int flags, bool& created) {
  created = false;
  for (int round = 0; round < kOpenRounds; ++round) {
    // Looked at only once a round went by: a run ending by a signal still opens the files
    // it keeps its card in.
    if (round > 0) EndIfSignalled();
    FileDescriptor fd = OpenRegularFile(path, flags);
    if (fd) return fd;
    if (errno != ENOENT) throw Failure(SystemMessage(path, errno));
    // Creating with O_EXCL tells a new file from an existing one and never follows a
    // link: a link whose target is missing makes it fail with EEXIST.
    fd = FileDescriptor(OpenRetrying(path, flags | O_CREAT | O_EXCL, 0666));
    if (fd) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) throw Failure(SystemMessage(path, errno));
    std::string message;
    if (IsDanglingLink(path, message)) throw Failure(message);
    // Another program created the file between the two opens: open it next round.
  }
  throw Failure(path + ": the file keeps appearing and vanishing; nothing was opened");
}

}  // namespace norvella
