// Checked system calls for the two data files: every call is retried on EINTR, partial
// reads and writes are continued, and every failure is thrown as a Failure that names
// the data file it served ("vant.m: No space left on device").
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace norvella {

// open(2) with O_CLOEXEC, retried on EINTR; returns -1 with errno set on failure.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0);

// Reads up to `size` bytes at `offset`; fewer only when the file ends first.
size_t ReadAt(int fd, char* buffer, size_t size, int64_t offset, const std::string& name);

// Writes all `size` bytes at `offset`.
void WriteAt(int fd, const char* data, size_t size, int64_t offset, const std::string& name);

void SyncFile(int fd, const std::string& name);
int64_t FileLength(int fd, const std::string& name);

// Cuts the file back to `length` after a failed append; a failure here is not reported,
// because the failure of the append is the one that ends the run.
void TruncateQuietly(int fd, int64_t length);

// Makes the entry of `filePath` in its folder durable (after it was created or renamed).
void SyncFolderOf(const std::string& filePath, const std::string& name);

}  // namespace norvella
