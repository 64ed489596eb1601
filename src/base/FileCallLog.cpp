// A call belongs to the folder when its path's folder is the folder (compared as real
// paths) or its descriptor is on the folder's device; the model replaying the log skips
// inodes it does not know, so a file of another folder on the same device does no harm.
#include "base/FileCallLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "base/FileCalls.h"

namespace norvella {

namespace {

// A vdir's files are written on a few threads: each call is noted whole under the lock,
// in the order the calls were noted, which keeps each file's calls in the order made.
std::atomic<bool> gLogging = false;
std::mutex gMutex;
std::string gFolder;  // real path
dev_t gDevice = 0;
std::vector<FileCall> gCalls;

void Keep(FileCall call) {
  std::lock_guard lock(gMutex);
  gCalls.push_back(std::move(call));
}

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : std::string();
}

// The name within the folder, or "" when the path is elsewhere.
std::string NameIn(const std::string& path) {
  if (RealPath(FolderOf(path)) != gFolder) return "";
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The inode of a descriptor on the folder's device, or 0.
int64_t InodeOf(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || info.st_dev != gDevice) return 0;
  return static_cast<int64_t>(info.st_ino);
}

}  // namespace

void StartFileCallLog(const std::string& folder) {
  std::lock_guard lock(gMutex);
  gFolder = RealPath(folder);
  struct stat info;
  gDevice = ::stat(gFolder.c_str(), &info) == 0 ? info.st_dev : 0;
  gCalls.clear();
  gLogging = true;
}

std::vector<FileCall> StopFileCallLog() {
  std::lock_guard lock(gMutex);
  gLogging = false;
  return std::move(gCalls);
}

void NoteOpen(const std::string& path, int flags, int fd) {
  if (!gLogging || fd < 0) return;
  FileCall call;
  call.kind = FileCall::Kind::Open;
  call.name = NameIn(path);
  call.inode = InodeOf(fd);
  call.flags = flags;
  if (!call.name.empty() && call.inode != 0) Keep(std::move(call));
}

void NoteWrite(int fd, int64_t offset, const char* data, size_t size) {
  if (!gLogging) return;
  FileCall call;
  call.kind = FileCall::Kind::Write;
  call.inode = InodeOf(fd);
  call.offset = offset;
  call.bytes.assign(data, size);
  if (call.inode != 0) Keep(std::move(call));
}

void NoteTruncate(int fd, int64_t length) {
  if (!gLogging) return;
  FileCall call;
  call.kind = FileCall::Kind::Truncate;
  call.inode = InodeOf(fd);
  call.offset = length;
  if (call.inode != 0) Keep(std::move(call));
}

void NoteSync(int fd) {
  if (!gLogging) return;
  FileCall call;
  call.kind = FileCall::Kind::Sync;
  call.inode = InodeOf(fd);
  if (call.inode != 0) Keep(std::move(call));
}

void NoteRename(const std::string& from, const std::string& to) {
  if (!gLogging) return;
  FileCall call;
  call.kind = FileCall::Kind::Rename;
  call.name = NameIn(from);
  call.newName = NameIn(to);
  if (!call.name.empty() && !call.newName.empty()) Keep(std::move(call));
}

void NoteRemove(const std::string& path) {
  if (!gLogging) return;
  FileCall call;
  call.kind = FileCall::Kind::Remove;
  call.name = NameIn(path);
  if (!call.name.empty()) Keep(std::move(call));
}

}  // namespace norvella
