// Checked system calls for the program's files: every call is retried on EINTR (each
// retry first looks at the ending signal, so a hang-up ends even a run caught in one),
// partial reads and writes are continued, and every failure is thrown as a Failure that
// names the file it served ("vant.m: No space left on device").
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvella {

// open(2) with O_CLOEXEC, retried on EINTR; returns -1 with errno set on failure.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0);

// Reads up to `size` bytes at `offset`; fewer only when the file ends first.
size_t ReadAt(int fd, char* buffer, size_t size, int64_t offset, const std::string& name);

// Writes all `size` bytes at `offset`.
void WriteAt(int fd, const char* data, size_t size, int64_t offset, const std::string& name);

// Writes all of `bytes` at the descriptor's position (a pipe, a terminal, a new file).
void WriteAll(int fd, std::string_view bytes, const std::string& name);

// Everything the descriptor yields until its end, at most `limit` bytes: a source that
// has more throws Failure "name: longer than LIMIT bytes" without reading further.
std::string ReadAllFrom(int fd, const std::string& name, size_t limit);
// The same, appended to `text`, which with what it already holds may not pass `limit`.
void AppendAllFrom(int fd, const std::string& name, size_t limit, std::string& text);

// The whole file at `path`, at most `limit` bytes, as ReadAllFrom reads it.
std::string ReadWholeFile(const std::string& path, size_t limit);

void SyncFile(int fd, const std::string& name);
int64_t FileLength(int fd, const std::string& name);

// Cuts the file to `length` and syncs it.
void Truncate(int fd, int64_t length, const std::string& name);

// Cuts the file back to `length` after a failed append; a failure here is not reported,
// because the failure of the append is the one that ends the run.
void TruncateQuietly(int fd, int64_t length);

// unlink(2) and rename(2) of the program's own files, as the calls return (the test
// build notes them).
int RemoveName(const std::string& path);
int RenameName(const std::string& from, const std::string& to);

// Makes the entry of `filePath` in its folder durable (after it was created, renamed or
// removed).
void SyncFolderOf(const std::string& filePath, const std::string& name);

// The folder part of a path, "." when it has none.
std::string FolderOf(const std::string& path);

}  // namespace norvella
