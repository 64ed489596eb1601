// Every call is retried on EINTR; every failure is thrown as a Failure naming the file.
// The temporary file of a replacement sits beside the file it replaces, so that the
// rename stays within one file system.
#include "exchange/WholeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/Failure.h"
#include "storage/FileCalls.h"

namespace norvella {

std::string ReadAllFrom(int fd, const std::string& name) {
  std::string text;
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Failure(SystemMessage(name, errno));
    }
    if (got == 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  return text;
}

std::string ReadWholeFile(const std::string& path) {
  const int fd = OpenRetrying(path, O_RDONLY);
  if (fd < 0) throw Failure(SystemMessage(path, errno));
  try {
    std::string text = ReadAllFrom(fd, path);
    ::close(fd);
    return text;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

void ReplaceFile(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".new";
  const int fd = OpenRetrying(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) throw Failure(SystemMessage(path, errno));
  try {
    WriteAt(fd, bytes.data(), bytes.size(), 0, path);
    SyncFile(fd, path);
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  if (::close(fd) != 0 && errno != EINTR) {
    const int err = errno;
    ::unlink(temporary.c_str());
    throw Failure(SystemMessage(path, err));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    throw Failure(SystemMessage(path, err));
  }
  SyncFolderOf(path, path);
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace norvella
