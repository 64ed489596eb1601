// The temporary file is ".NAME.XXXXXX" in the target's folder, so that the rename stays
// within one file system; mkostemp creates it with O_EXCL, which fails on any existing
// name, a symbolic link included.
#include "base/AtomicReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "base/Failure.h"
#include "base/FileCallLog.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/WriteSteps.h"

namespace norvella {

namespace {

std::string TemporaryPattern(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".XXXXXX";
}

// The mode a file created by open(..., 0666) would get.
mode_t CreationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

FileReplacement::FileReplacement(std::string path)
    : path_(std::move(path)), temporary_(TemporaryPattern(path_)) {
  fd_.Reset(::mkostemp(temporary_.data(), O_CLOEXEC));
  if (!fd_) throw Failure(SystemMessage(path_, errno));
  TEST_SEAM(NoteOpen(temporary_, O_RDWR | O_CREAT | O_EXCL, fd_.get()));
}

FileReplacement::~FileReplacement() {
  if (committed_) return;
  fd_.Reset();
  RemoveName(temporary_);
}

void FileReplacement::Commit() {
  // The mode is set before the sync, so that after a crash the new file has it too.
  if (::fchmod(fd_.get(), CreationMode()) != 0) throw Failure(SystemMessage(path_, errno));
  SyncFile(fd_.get(), path_);
  const int closing = fd_.Release();
  if (::close(closing) != 0 && errno != EINTR) throw Failure(SystemMessage(path_, errno));
  TEST_SEAM(CountWriteStep());
  if (RenameName(temporary_, path_) != 0) throw Failure(SystemMessage(path_, errno));
  committed_ = true;
  SyncFolderOf(path_, path_);
}

void ReplaceFileAtomically(const std::string& path, const std::function<void(int fd)>& write) {
  FileReplacement file(path);
  write(file.fd());
  file.Commit();
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  ReplaceFileAtomically(path, [&](int fd) { WriteAll(fd, bytes, path); });
}

}  // namespace norvella
