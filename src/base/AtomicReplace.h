// Replacing a file whole, so that a reader (or the next run after a crash) finds either
// the old content or the new, never a part: the new content goes into a temporary file
// created exclusively beside the target (never through a link someone put there), is
// synced, renamed over the target, and the folder is synced.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/FileDescriptor.h"

namespace norvella {

// The same, written over time: the temporary file is made at once, and Commit syncs it
// and puts it in place. Gone uncommitted (a run that failed), it is removed and `path`
// stays as it was.
class FileReplacement {
 public:
  // Throws Failure naming `path` when the temporary file cannot be made.
  explicit FileReplacement(std::string path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  int fd() const { return fd_.get(); }
  // The new file gets mode 0666 less the umask. Throws Failure naming `path`.
  void Commit();

 private:
  std::string path_;
  std::string temporary_;
  FileDescriptor fd_;
  bool committed_ = false;
};

// Makes what `write` writes to the descriptor it is given the whole content of `path`.
// The new file gets mode 0666 less the umask. A Failure (from `write` or from the file
// calls, naming `path`) leaves `path` as it was and no temporary file behind.
void ReplaceFileAtomically(const std::string& path, const std::function<void(int fd)>& write);

// The same for content at hand.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace norvella
