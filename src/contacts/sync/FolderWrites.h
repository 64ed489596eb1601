// Files of a vCard folder written and removed as one batch, so that a sync of many
// contacts costs one flush of the disk rather than one per file: each new content goes
// into a temporary file beside its target (named so that no vdir tool takes it for a
// contact), then one sync of the file system, the renames, and one sync of the folder.
// A reader sees each file old or new, never in part.
#pragma once

#include <string>
#include <vector>

namespace norvella {

struct FolderWrite {
  std::string name;  // inside the folder
  std::string content;
};

// Writes every file; throws Failure naming the file that failed, after removing the
// temporary files not yet renamed (the files already renamed are whole and new).
void WriteFolderFiles(const std::string& folder, const std::vector<FolderWrite>& writes);

// Removes the files (one already gone is no failure) and syncs the folder.
void RemoveFolderFiles(const std::string& folder, const std::vector<std::string>& names);

// The temporary name of a file being written, which readers of the folder pass over.
std::string TemporaryNameOf(const std::string& name);

}  // namespace norvella
