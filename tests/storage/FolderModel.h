// A model of one card folder as a power cut sees it: the folder's entries now and as of
// its last sync, and each inode's bytes now, as of its last sync, and the changes made
// to it since, in order. Replaying a file-call log on it gives, at any call boundary,
// the folder a kill leaves (everything, the page cache survives) or a power cut leaves
// (only what was synced, or a random part of the rest: whole writes, 512-byte sectors,
// or a new length reached before the new bytes, the gap read as zeros).
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/FileCallLog.h"

namespace norvella::testing {

// How a power cut treats the changes not yet synced.
enum class CutKind { Durable, RandomWrites, RandomSectors, LengthFirst };

class FolderModel {
 public:
  // The files of a folder at rest: every name and byte synced.
  static FolderModel AtRest(const std::map<std::string, std::string>& files);

  // Replays one call of the program's log (calls on inodes the model does not know are
  // skipped: they belong to files outside the folder).
  void Apply(const FileCall& call);

  // The folder after a kill at this point: nothing is lost, nothing more is synced.
  FolderModel Killed() const;
  // The folder after a power cut at this point, found again at rest.
  FolderModel PowerCut(CutKind kind, std::mt19937& random) const;

  // The files the folder shows now.
  std::map<std::string, std::string> Files() const;
  // The files a power cut now would keep.
  std::map<std::string, std::string> DurableFiles() const;

  // Writes the files the folder shows into `folder` (empty) and ties their real inodes
  // and the folder's own to the model, so that a log made there replays on it.
  void Materialize(const std::string& folder);

  // Equal for folders that no cut can tell apart.
  std::string Key() const;

 private:
  struct Change {
    bool truncate = false;
    int64_t offset = 0;  // a truncation's new length
    std::string bytes;
  };
  struct Inode {
    std::string now, synced;
    std::vector<Change> unsynced;
  };
  using Entries = std::map<std::string, int64_t>;  // name -> model inode

  Inode& InodeOf(int64_t real);
  void NameChanged();
  void DropUnreachable();
  std::string CutImage(const Inode& inode, CutKind kind, std::mt19937& random) const;

  std::map<int64_t, Inode> inodes_;
  Entries now_, synced_;
  std::vector<Entries> sinceSync_;  // the entries after each name change since the folder's sync
  std::map<int64_t, int64_t> fromReal_;
  int64_t folderInode_ = 0;
  int64_t nextId_ = 1;
};

}  // namespace norvella::testing
