// The retry loops around open, pread, pwrite, write, fsync and ftruncate. A loop ends
// only when the whole transfer is done, the file ends (reads), the system reports an
// error other than EINTR, or an ending signal has been noted.
#include "base/FileCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/Ending.h"
#include "base/Failure.h"
#include "base/FileCallLog.h"
#include "base/FileDescriptor.h"
#include "base/WriteSteps.h"

namespace norvella {

int OpenRetrying(const std::string& path, int flags, mode_t mode) {
  int fd;
  // Any error but EINTR leaves the loop with `fd` negative and errno as open set it, which callers
  // use for their message.
  while ((fd = ::open(path.c_str(), flags | O_CLOEXEC, mode)) < 0 && errno == EINTR) {
    EndIfSignalled();
  }
  TEST_SEAM(NoteOpen(path, flags, fd));
  return fd;
}

size_t ReadAt(int fd, char* buffer, size_t size, int64_t offset, const std::string& name) {
  size_t done = 0;
  while (done < size) {
    // A short read is continued where it stopped: if 60 of 100 bytes came, the next call asks for
    // 40 at offset + 60. pread leaves the descriptor's position alone.
    const ssize_t got = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno != EINTR) throw Failure(SystemMessage(name, errno));
      EndIfSignalled();
      continue;
    }
    // End of file is no failure here, so a caller that needs all `size` bytes must check the count
    // returned.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

void WriteAt(int fd, const char* data, size_t size, int64_t offset, const std::string& name) {
  // A crash point in this write leaves it torn: half of it on disk.
  TEST_SEAM(if (NextWriteStepCrashes() && size > 1) {
    (void)!::pwrite(fd, data, size / 2, static_cast<off_t>(offset));
  });
  TEST_SEAM(CountWriteStep());
  size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      // Bytes put by earlier rounds stay in the file when a later one throws; undoing them is up
      // to the caller.
      if (errno != EINTR) throw Failure(SystemMessage(name, errno));
      EndIfSignalled();
      continue;
    }
    // A write that moves nothing would loop for ever; the disk is as good as full.
    if (put == 0) throw Failure(SystemMessage(name, ENOSPC));
    TEST_SEAM(NoteWrite(fd, offset + static_cast<int64_t>(done), data + done, static_cast<size_t>(put)));
    done += static_cast<size_t>(put);
  }
}

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  TEST_SEAM(if (NextWriteStepCrashes() && bytes.size() > 1) {
    (void)!::write(fd, bytes.data(), bytes.size() / 2);
  });
  TEST_SEAM(CountWriteStep());
  while (!bytes.empty()) {
    // The system moves the position with each write, so dropping the written bytes from the front
    // is all the bookkeeping needed.
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno != EINTR) throw Failure(SystemMessage(name, errno));
      EndIfSignalled();
      continue;
    }
    if (put == 0) throw Failure(SystemMessage(name, ENOSPC));
    // The position is read after the write, so taking `put` off gives where it began: 4096 bytes
    // ending at 10240 began at 6144.
    TEST_SEAM(NoteWrite(fd, ::lseek(fd, 0, SEEK_CUR) - put, bytes.data(), static_cast<size_t>(put)));
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

void AppendAllFrom(int fd, const std::string& name, size_t limit, std::string& text) {
  // A regular file's length is known: one allocation then, not a doubling that holds
  // the old copy beside the new one.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    // lseek gives -1 where it cannot seek, which counts as 0, and a position past the end leaves a
    // rest of 0 rather than a negative one.
    const size_t rest =
        static_cast<size_t>(info.st_size - std::min<off_t>(std::max<off_t>(at, 0), info.st_size));
    // No memory is set aside for a file that would pass the limit. The inner min keeps the
    // unsigned subtraction from wrapping when `text` is already over. The length is only a hint:
    // the loop below reads to the real end.
    if (rest <= limit - std::min(limit, text.size())) text.reserve(text.size() + rest + 1);
  }
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno != EINTR) throw Failure(SystemMessage(name, errno));
      EndIfSignalled();
      continue;
    }
    if (got == 0) break;
    // Compared by subtraction, so the sum cannot overflow; the first test keeps the subtraction
    // from wrapping. With a limit of 100 and 90 bytes held, 10 more pass and 11 throw. Chunks
    // appended before the throw stay in `text`.
    if (text.size() > limit || static_cast<size_t>(got) > limit - text.size()) {
      throw Failure(name + ": longer than " + std::to_string(limit) + " bytes");
    }
    text.append(chunk, static_cast<size_t>(got));
  }
}

std::string ReadAllFrom(int fd, const std::string& name, size_t limit) {
  std::string text;
  AppendAllFrom(fd, name, limit, text);
  return text;
}

std::string ReadWholeFile(const std::string& path, size_t limit) {
  const FileDescriptor fd(OpenRetrying(path, O_RDONLY));
  if (!fd) throw Failure(SystemMessage(path, errno));
  return ReadAllFrom(fd.get(), path, limit);
}

void SyncFile(int fd, const std::string& name) {
  // In the test build a non-zero count result is taken as an errno and fails the sync before fsync
  // is called.
  TEST_SEAM(if (const int failed = CountWriteStep()) throw Failure(SystemMessage(name, failed)));
  while (::fsync(fd) != 0) {
    // Only EINTR is retried. After a real fsync error Linux may drop the unwritten pages, so a
    // later success would prove nothing.
    if (errno != EINTR) throw Failure(SystemMessage(name, errno));
    EndIfSignalled();
  }
  TEST_SEAM(NoteSync(fd));
}

int64_t FileLength(int fd, const std::string& name) {
  struct stat info;
  if (::fstat(fd, &info) != 0) throw Failure(SystemMessage(name, errno));
  return static_cast<int64_t>(info.st_size);
}

void Truncate(int fd, int64_t length, const std::string& name) {
  TEST_SEAM(CountWriteStep());
  while (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) throw Failure(SystemMessage(name, errno));
    EndIfSignalled();
  }
  TEST_SEAM(NoteTruncate(fd, length));
  // The new length is durable only after this sync. The descriptor's position is not moved by the
  // cut.
  SyncFile(fd, name);
}

void TruncateQuietly(int fd, int64_t length) {
  int result;
  // The tries are bounded instead of calling EndIfSignalled, which could throw and hide the
  // failure being handled. One call and at most 100 retries are made.
  for (int tries = 0;
       (result = ::ftruncate(fd, static_cast<off_t>(length))) != 0 && errno == EINTR && tries < 100;
       ++tries) {
  }
  TEST_SEAM(if (result == 0) NoteTruncate(fd, length));
  // Runs even when the cut failed; neither result reaches the caller.
  for (int tries = 0; (result = ::fsync(fd)) != 0 && errno == EINTR && tries < 100; ++tries) {
  }
  TEST_SEAM(if (result == 0) NoteSync(fd));
  (void)result;
}

int RemoveName(const std::string& path) {
  // Nothing is thrown: on failure the caller gets -1 with errno still as unlink left it.
  const int result = ::unlink(path.c_str());
  TEST_SEAM(if (result == 0) NoteRemove(path));
  return result;
}

int RenameName(const std::string& from, const std::string& to) {
  const int result = ::rename(from.c_str(), to.c_str());
  TEST_SEAM(if (result == 0) NoteRename(from, to));
  return result;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a/b" gives "a", "b" gives ".", and "/b" gives "/", where a plain substr would give an empty
  // path that open rejects.
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

void SyncFolderOf(const std::string& filePath, const std::string& name) {
  // Syncing a file does not by itself make its folder entry durable, so the folder is opened and
  // synced as well. Errors carry `name`, not the folder's path.
  const FileDescriptor fd(OpenRetrying(FolderOf(filePath), O_RDONLY | O_DIRECTORY));
  if (!fd) throw Failure(SystemMessage(name, errno));
  SyncFile(fd.get(), name);
}

}  // namespace norvella
