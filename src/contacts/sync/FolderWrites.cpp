#include "contacts/sync/FolderWrites.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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
// which is removed first (only then, so that the usual case costs no failing call).
void WriteTemporary(const std::string& path, std::string_view bytes) {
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

FolderWriter::FolderWriter(std::string folder) : folder_(std::move(folder)) {}

FolderWriter::~FolderWriter() {
  if (!finished_) GiveUp();
}

std::string FolderWriter::PathOf(const std::string& name) const {
  return Joined(folder_, name);
}

void FolderWriter::GiveUp() {
  for (size_t k = renamed_; k < replaced_.size(); ++k)
    ::unlink(PathOf(TemporaryNameOf(replaced_[k])).c_str());
  for (const std::string& name : made_) ::unlink(PathOf(name).c_str());
  made_.clear();
  replaced_.clear();
  finished_ = true;
}

int FolderWriter::FolderFd() {
  std::lock_guard lock(mutex_);
  if (!folderFd_) folderFd_.Reset(OpenRetrying(folder_, O_RDONLY | O_DIRECTORY));
  if (!folderFd_) throw Failure(SystemMessage(folder_, errno));
  return folderFd_.get();
}

void FolderWriter::Note(std::vector<std::string>& names, const std::string& name) {
  std::lock_guard lock(mutex_);
  names.push_back(name);
}

void FolderWriter::WriteNew(const std::string& name, std::string_view content) {
  const std::string path = PathOf(name);
  const int folderFd = FolderFd();
  // A file without a name, given its name once whole: a reader of the folder (a vdir
  // tool syncing beside us) never sees a contact in part, and a kill leaves none.
  FileDescriptor fd(::openat(folderFd, ".", O_TMPFILE | O_WRONLY, 0666));
  if (!fd && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
    // A file system without unnamed files: created under its own name, removed with
    // the batch if it fails, and by the next run if a crash leaves it in part.
    fd.Reset(OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666));
    if (!fd) throw Failure(SystemMessage(path, errno));
    Note(made_, name);
    WriteAt(fd.get(), content.data(), content.size(), 0, path);
  } else {
    if (!fd) throw Failure(SystemMessage(path, errno));
    WriteAt(fd.get(), content.data(), content.size(), 0, path);
    // Linked as O_EXCL creates: a file that appeared since the folder was read stays.
    TEST_SEAM(if (const int failed = CountWriteStep()) throw Failure(SystemMessage(path, failed)));
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    if (::linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
      throw Failure(SystemMessage(path, errno));
    Note(made_, name);
  }
  if (::close(fd.Release()) != 0 && errno != EINTR) throw Failure(SystemMessage(path, errno));
}

void FolderWriter::Replace(const std::string& name, std::string_view content) {
  Note(replaced_, name);
  WriteTemporary(PathOf(TemporaryNameOf(name)), content);
}

void FolderWriter::Finish() {
  if (made_.empty() && replaced_.empty()) {
    finished_ = true;
    return;
  }
  // The temporaries' bytes are durable before any of them takes a name: a power cut
  // after a rename keeps the new content, never an empty or torn file.
  const FileDescriptor fd(OpenRetrying(folder_, O_RDONLY | O_DIRECTORY));
  if (!fd) throw Failure(SystemMessage(folder_, errno));
  TEST_SEAM(if (const int failed = CountWriteStep()) throw Failure(SystemMessage(folder_, failed)));
  if (::syncfs(fd.get()) != 0) throw Failure(SystemMessage(folder_, errno));
  for (; renamed_ < replaced_.size(); ++renamed_) {
    const std::string& name = replaced_[renamed_];
    TEST_SEAM(CountWriteStep());
    if (::rename(PathOf(TemporaryNameOf(name)).c_str(), PathOf(name).c_str()) != 0)
      throw Failure(SystemMessage(PathOf(name), errno));
  }
  SyncFile(fd.get(), folder_);
  finished_ = true;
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
