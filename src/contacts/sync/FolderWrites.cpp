#include "contacts/sync/FolderWrites.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/WriteSteps.h"

namespace norvella {

namespace {

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Created afresh: never opened through a link or a file someone left under its name,
// which is removed first (only then, so that a new file costs no failing call).
void WriteTemporary(const std::string& path, const std::string& bytes) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
  FileDescriptor fd(OpenRetrying(path, flags, 0666));
  if (!fd && errno == EEXIST) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw Failure(SystemMessage(path, errno));
    fd.Reset(OpenRetrying(path, flags, 0666));
  }
  if (!fd) throw Failure(SystemMessage(path, errno));
  WriteAt(fd.get(), bytes.data(), bytes.size(), 0, path);
  if (::close(fd.Release()) != 0 && errno != EINTR) throw Failure(SystemMessage(path, errno));
}

}  // namespace

std::string TemporaryNameOf(const std::string& name) {
  return "." + name + ".norvella-new";
}

void WriteFolderFiles(const std::string& folder, const std::vector<FolderWrite>& writes) {
  if (writes.empty()) return;
  size_t made = 0;
  auto removeTemporaries = [&](size_t from) {
    for (size_t k = from; k < made; ++k) ::unlink(Joined(folder, TemporaryNameOf(writes[k].name)).c_str());
  };
  try {
    for (; made < writes.size(); ++made) {
      WriteTemporary(Joined(folder, TemporaryNameOf(writes[made].name)), writes[made].content);
    }
    const FileDescriptor fd(OpenRetrying(folder, O_RDONLY | O_DIRECTORY));
    if (!fd) throw Failure(SystemMessage(folder, errno));
    TEST_SEAM(CountWriteStep());
    if (::syncfs(fd.get()) != 0) throw Failure(SystemMessage(folder, errno));
  } catch (...) {
    removeTemporaries(0);
    throw;
  }
  for (size_t k = 0; k < writes.size(); ++k) {
    const std::string path = Joined(folder, writes[k].name);
    TEST_SEAM(CountWriteStep());
    if (::rename(Joined(folder, TemporaryNameOf(writes[k].name)).c_str(), path.c_str()) != 0) {
      const int err = errno;
      removeTemporaries(k);
      throw Failure(SystemMessage(path, err));
    }
  }
  SyncFolderOf(Joined(folder, writes.front().name), folder);
}

void RemoveFolderFiles(const std::string& folder, const std::vector<std::string>& names) {
  if (names.empty()) return;
  for (const std::string& name : names) {
    const std::string path = Joined(folder, name);
    TEST_SEAM(CountWriteStep());
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw Failure(SystemMessage(path, errno));
  }
  SyncFolderOf(Joined(folder, names.front()), folder);
}

}  // namespace norvella
