// Every file is opened, renamed and removed relative to the folder's descriptor, under a
// plain name checked first (one ending ".vcf", or its temporary): no name reaches a file
// outside the folder or follows a link there.
#include "contacts/sync/FolderWrites.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/WriteSteps.h"
#include "contacts/sync/CardIdentity.h"

namespace norvella {

namespace {

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsUidChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-' || c == '+';
}

void CheckName(const std::string& folder, const std::string& name) {
  if (!IsPlainVcfName(name)) throw Failure(Joined(folder, name) + ": not a file name of the folder");
}

// Created afresh: never opened through a link or a file someone left under its name,
// which is removed first (only then, so that the usual case costs no failing call).
void WriteTemporary(int folderFd, const std::string& name, const std::string& path, std::string_view bytes) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  FileDescriptor fd(::openat(folderFd, name.c_str(), flags, 0666));
  if (!fd && errno == EEXIST) {
    if (::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT)
      throw Failure(SystemMessage(path, errno));
    fd.Reset(::openat(folderFd, name.c_str(), flags, 0666));
  }
  if (!fd) throw Failure(SystemMessage(path, errno));
  WriteAt(fd.get(), bytes.data(), bytes.size(), 0, path);
  if (::close(fd.Release()) != 0 && errno != EINTR) throw Failure(SystemMessage(path, errno));
}

}  // namespace

std::string TemporaryNameOf(const std::string& name) {
  return "." + name + ".norvella-new";
}

bool IsSafeUidName(std::string_view uid) {
  return !uid.empty() && uid.size() <= kLongestUidName && uid.front() != '.' &&
         std::all_of(uid.begin(), uid.end(), IsUidChar);
}

std::string NewFileNameFor(const std::string& uid) {
  return (IsSafeUidName(uid) ? uid : NewCardUid()) + ".vcf";
}

bool IsPlainVcfName(std::string_view name) {
  return name.size() > 4 && name.size() <= 255 && name.front() != '.' && name.ends_with(".vcf") &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

FolderWriter::FolderWriter(std::string folder) : folder_(std::move(folder)) {}

FolderWriter::~FolderWriter() {
  if (!finished_) GiveUp();
}

std::string FolderWriter::PathOf(const std::string& name) const {
  return Joined(folder_, name);
}

void FolderWriter::GiveUp() {
  const int folderFd = folderFd_.get();
  for (size_t k = renamed_; k < replaced_.size() && folderFd >= 0; ++k)
    ::unlinkat(folderFd, TemporaryNameOf(replaced_[k]).c_str(), 0);
  for (const std::string& name : made_) ::unlinkat(folderFd, name.c_str(), 0);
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
  CheckName(folder_, name);
  const std::string path = PathOf(name);
  const int folderFd = FolderFd();
  // A file without a name, given its name once whole: a reader of the folder (a vdir
  // tool syncing beside us) never sees a contact in part, and a kill leaves none.
  FileDescriptor fd(::openat(folderFd, ".", O_TMPFILE | O_WRONLY, 0666));
  if (!fd && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
    // A file system without unnamed files: created under its own name, removed with
    // the batch if it fails, and by the next run if a crash leaves it in part.
    fd.Reset(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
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
  CheckName(folder_, name);
  const int folderFd = FolderFd();
  Note(replaced_, name);
  WriteTemporary(folderFd, TemporaryNameOf(name), PathOf(TemporaryNameOf(name)), content);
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
    if (::renameat(folderFd_.get(), TemporaryNameOf(name).c_str(), folderFd_.get(), name.c_str()) != 0)
      throw Failure(SystemMessage(PathOf(name), errno));
  }
  SyncFile(fd.get(), folder_);
  finished_ = true;
}

void RemoveFolderFiles(const std::string& folder, const std::vector<std::string>& names) {
  if (names.empty()) return;
  const FileDescriptor fd(OpenRetrying(folder, O_RDONLY | O_DIRECTORY));
  if (!fd) throw Failure(SystemMessage(folder, errno));
  for (const std::string& name : names) {
    CheckName(folder, name);
    const std::string path = Joined(folder, name);
    TEST_SEAM(CountWriteStep());
    if (::unlinkat(fd.get(), name.c_str(), 0) != 0 && errno != ENOENT)
      throw Failure(SystemMessage(path, errno));
  }
  SyncFile(fd.get(), folder);
}

}  // namespace norvella
