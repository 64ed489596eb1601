// Files of a vCard folder written and removed as one batch, so that a sync of many
// contacts costs one flush of the disk rather than one per file. A file the folder does
// not hold yet is written as a file without a name and then given its name (open,
// write, link, close: one call more than a plain create, and no reader ever sees it in
// part); a file it holds gets its new content in a temporary beside it (named so that
// no vdir tool takes it for a contact), renamed over it after one sync of the file
// system; one sync of the folder ends the batch.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileDescriptor.h"

namespace norvella {

// One batch. Every failure throws Failure naming the file; a batch given up (a failure,
// or destroyed before Finish) removes its temporaries and the new files it made, so the
// folder is as it was but for files already renamed, which are whole and new. WriteNew
// and Replace may be called from several threads at once (each with its own names);
// Finish and the end of the batch only once they all have returned.
class FolderWriter {
 public:
  explicit FolderWriter(std::string folder);
  ~FolderWriter();
  FolderWriter(const FolderWriter&) = delete;
  FolderWriter& operator=(const FolderWriter&) = delete;

  // A name the folder does not hold: O_EXCL, so a file that appeared since the folder was
  // read is never written over (a failure).
  void WriteNew(const std::string& name, std::string_view content);
  // A name the folder holds: replaced whole by Finish.
  void Replace(const std::string& name, std::string_view content);
  // The sync that makes every byte written durable, the renames, the sync of the folder
  // that makes every name durable. Nothing is written after it.
  void Finish();

 private:
  std::string PathOf(const std::string& name) const;
  int FolderFd();
  void Note(std::vector<std::string>& names, const std::string& name);
  void GiveUp();

  std::string folder_;
  std::mutex mutex_;                   // guards folderFd_, made_ and replaced_ while files are written
  FileDescriptor folderFd_;            // opened at the first new file
  std::vector<std::string> made_;      // new files, under their own names
  std::vector<std::string> replaced_;  // names whose temporaries wait for Finish
  size_t renamed_ = 0;
  bool finished_ = false;
};

// Removes the files (one already gone is no failure) and syncs the folder. Every name,
// here and in FolderWriter, must be plain (IsPlainVcfName); another is a Failure.
void RemoveFolderFiles(const std::string& folder, const std::vector<std::string>& names);

// The temporary name of a file being replaced, which readers of the folder pass over.
std::string TemporaryNameOf(const std::string& name);

// The longest UID a new file is named by: its name stays well inside a file system's 255.
inline constexpr size_t kLongestUidName = 200;
// Whether a UID can be a file's name as it is: ASCII letters, digits and "_.-+" only (no
// "@", which some servers rewrite in paths), not beginning with a dot, at most 200 bytes.
bool IsSafeUidName(std::string_view uid);
// The name of a new file for a contact: its UID when safe, else a new random one; the
// UID inside the vCard stays the contact's own.
std::string NewFileNameFor(const std::string& uid);
// Whether a name (read back from the store, say) is one file directly in the folder that
// its listing shows: ending ".vcf", not beginning with a dot, no "/", no zero byte, at
// most 255 bytes ("." and ".." never pass).
bool IsPlainVcfName(std::string_view name);

}  // namespace norvella
