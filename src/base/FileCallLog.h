// The log of the file calls made in one folder, for the power-loss tests: each open,
// write, truncation, sync, rename and removal, in the order the program made them, with
// what a model of the folder needs to replay it (the inode a call on a descriptor
// reached, a write's offset and bytes). Only the test build has it (see WriteSteps.h);
// the file helpers note their calls while a log is running.
#pragma once

#ifdef NORVELLA_TEST_SEAM

#include <cstdint>
#include <string>
#include <vector>

namespace norvella {

struct FileCall {
  enum class Kind { Open, Write, Truncate, Sync, Rename, Remove };
  Kind kind = Kind::Open;
  std::string name;     // Open, Rename (the old name), Remove: the name in the folder
  std::string newName;  // Rename
  int64_t inode = 0;    // Open, Write, Truncate, Sync: the inode reached (the folder's own for its sync)
  int flags = 0;        // Open
  int64_t offset = 0;   // Write; Truncate: the new length
  std::string bytes;    // Write
};

// Starts noting the calls on files of `folder` (and the syncs of the folder itself).
void StartFileCallLog(const std::string& folder);
// Stops and hands back what was noted.
std::vector<FileCall> StopFileCallLog();

// What the file helpers call after each call that succeeded.
void NoteOpen(const std::string& path, int flags, int fd);
void NoteWrite(int fd, int64_t offset, const char* data, size_t size);
void NoteTruncate(int fd, int64_t length);
void NoteSync(int fd);
void NoteRename(const std::string& from, const std::string& to);
void NoteRemove(const std::string& path);

}  // namespace norvella

#endif
