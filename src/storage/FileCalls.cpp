// The retry loops around pread, pwrite, fsync and ftruncate that the card file and the
// free-slot file share. A loop ends only when the whole transfer is done, the file
// ends (reads) or the system reports an error other than EINTR.
#include "storage/FileCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/Failure.h"

namespace norvella {

int OpenRetrying(const std::string& path, int flags, mode_t mode) {
  int fd;
  while ((fd = ::open(path.c_str(), flags | O_CLOEXEC, mode)) < 0 && errno == EINTR) {
  }
  return fd;
}

size_t ReadAt(int fd, char* buffer, size_t size, int64_t offset, const std::string& name) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Failure(SystemMessage(name, errno));
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

void WriteAt(int fd, const char* data, size_t size, int64_t offset, const std::string& name) {
  size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      throw Failure(SystemMessage(name, errno));
    }
    // A write that moves nothing would loop for ever; the disk is as good as full.
    if (put == 0) throw Failure(SystemMessage(name, ENOSPC));
    done += static_cast<size_t>(put);
  }
}

void SyncFile(int fd, const std::string& name) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) throw Failure(SystemMessage(name, errno));
  }
}

int64_t FileLength(int fd, const std::string& name) {
  struct stat info;
  if (::fstat(fd, &info) != 0) throw Failure(SystemMessage(name, errno));
  return static_cast<int64_t>(info.st_size);
}

void TruncateQuietly(int fd, int64_t length) {
  while (::ftruncate(fd, static_cast<off_t>(length)) != 0 && errno == EINTR) {
  }
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
}

void SyncFolderOf(const std::string& filePath, const std::string& name) {
  const size_t slash = filePath.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : filePath.substr(0, slash));
  int fd;
  while ((fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
    if (errno != EINTR) throw Failure(SystemMessage(name, errno));
  }
  int err = 0;
  while (::fsync(fd) != 0) {
    if (errno != EINTR) {
      err = errno;
      break;
    }
  }
  ::close(fd);
  if (err != 0) throw Failure(SystemMessage(name, err));
}

}  // namespace norvella
