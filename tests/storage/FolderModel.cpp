// A power cut keeps the folder's entries as of its last sync and, by the cut's kind, a
// random choice of the name changes made since; each inode keeps its synced bytes and a
// random choice of the changes made to it since.
#include "storage/FolderModel.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <stdexcept>

#include "support/TestProgram.h"

namespace norvella::testing {

namespace {

// Unsynced writes are torn at multiples of this in the file, wherever the write itself began.
constexpr int64_t kSector = 512;

// A write past the end first lengthens the image with zeros, so the gap before `offset` reads as
// zeros. Bytes beyond the write stay, and the image never gets shorter.
void Put(std::string& image, int64_t offset, std::string_view bytes) {
  const size_t end = static_cast<size_t>(offset) + bytes.size();
  if (image.size() < end) image.resize(end, '\0');
  image.replace(static_cast<size_t>(offset), bytes.size(), bytes);
}

void Grow(std::string& image, int64_t length) {
  if (static_cast<int64_t>(image.size()) < length) image.resize(static_cast<size_t>(length), '\0');
}

// The number is the key under which Apply finds the file again in a log. A failed stat throws, so
// a file that was not created cannot be tied to inode 0.
int64_t RealInode(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("stat " + path);
  return static_cast<int64_t>(info.st_ino);
}

}  // namespace

// The real inodes are still untied here. Until Materialize sets the folder's own inode, no Sync
// call can be recognised as the folder's.
FolderModel FolderModel::AtRest(const std::map<std::string, std::string>& files) {
  FolderModel model;
  for (const auto& [name, bytes] : files) {
    const int64_t id = model.nextId_++;
    model.inodes_[id] = Inode{bytes, bytes, {}};
    model.now_[name] = id;
  }
  model.synced_ = model.now_;
  return model;
}

// An unknown inode gets a shared scratch object, emptied at each miss, so changes made to it are
// lost. Apply checks fromReal_ before it calls this.
FolderModel::Inode& FolderModel::InodeOf(int64_t real) {
  static Inode none;
  const auto found = fromReal_.find(real);
  if (found == fromReal_.end()) {
    none = Inode();
    return none;
  }
  return inodes_[found->second];
}

void FolderModel::Apply(const FileCall& call) {
  using Kind = FileCall::Kind;
  switch (call.kind) {
    case Kind::Open: {
      const auto named = now_.find(call.name);
      if (named != now_.end()) {
        // Later calls carry just the inode number, so each open renews the tie; a number the file
        // system has used again then leads to the right file.
        fromReal_[call.inode] = named->second;
        // This must follow the tie, because the Truncate case looks the inode up. Going through
        // Apply also records the cut to length 0 as unsynced, so a power cut may undo it.
        if (call.flags & O_TRUNC) Apply(FileCall{Kind::Truncate, "", "", call.inode, 0, 0, ""});
      } else if (call.flags & O_CREAT) {
        const int64_t id = nextId_++;
        inodes_[id] = Inode();
        fromReal_[call.inode] = id;
        now_[call.name] = id;
        sinceSync_.push_back({NameChange::Kind::Add, call.name, "", id});
      }
      break;
    }
    case Kind::Write: {
      if (!fromReal_.contains(call.inode)) break;
      Inode& inode = InodeOf(call.inode);
      Put(inode.now, call.offset, call.bytes);
      inode.unsynced.push_back(Change{false, call.offset, call.bytes});
      break;
    }
    case Kind::Truncate: {
      if (!fromReal_.contains(call.inode)) break;
      Inode& inode = InodeOf(call.inode);
      inode.now.resize(static_cast<size_t>(call.offset), '\0');
      inode.unsynced.push_back(Change{true, call.offset, ""});
      break;
    }
    case Kind::Sync:
      // A folder sync settles names and no bytes; a file sync settles bytes and no names. A new
      // file that was synced can therefore still vanish in a power cut until its folder is synced
      // too.
      if (call.inode == folderInode_) {
        synced_ = now_;
        sinceSync_.clear();
      } else if (fromReal_.contains(call.inode)) {
        Inode& inode = InodeOf(call.inode);
        inode.synced = inode.now;
        inode.unsynced.clear();
      }
      break;
    case Kind::Rename: {
      const auto from = now_.find(call.name);
      if (from == now_.end()) break;
      const int64_t id = from->second;
      now_.erase(from);
      // A file already under the new name loses that name but keeps its inode in inodes_, since
      // synced_ may still lead to it.
      now_[call.newName] = id;
      sinceSync_.push_back({NameChange::Kind::Rename, call.name, call.newName, id});
      break;
    }
    case Kind::Remove:
      if (const auto named = now_.find(call.name); named != now_.end()) {
        sinceSync_.push_back({NameChange::Kind::Remove, call.name, "", named->second});
        now_.erase(named);
      }
      break;
  }
}

// PowerCut looks inodes up with at(), which throws on a missing id. An inode named by synced_ or
// by a pending change must therefore stay even when now_ no longer shows it.
void FolderModel::DropUnreachable() {
  for (auto it = inodes_.begin(); it != inodes_.end();) {
    bool reached = false;
    for (const Entries* entries : {&now_, &synced_}) {
      for (const auto& [name, id] : *entries) reached = reached || id == it->first;
    }
    for (const NameChange& change : sinceSync_) reached = reached || change.inode == it->first;
    it = reached ? std::next(it) : inodes_.erase(it);
  }
}

FolderModel FolderModel::Killed() const {
  FolderModel killed = *this;
  // The real inode numbers belong to the folder the log was made in; Materialize ties new ones.
  // The unsynced changes stay, so a power cut after the kill can still lose them.
  killed.fromReal_.clear();
  killed.folderInode_ = 0;
  killed.DropUnreachable();
  return killed;
}

// Replays the unsynced changes in order over the synced bytes, with a separate draw for each. With
// "ab" synced and "cd" written at 2, LengthFirst gives "abcd" or "ab" followed by two zeros.
std::string FolderModel::CutImage(const Inode& inode, CutKind kind, std::mt19937& random) const {
  std::string image = inode.synced;
  if (kind == CutKind::Durable) return image;
  std::bernoulli_distribution keep(0.5);
  for (const Change& change : inode.unsynced) {
    if (change.truncate) {
      if (keep(random)) image.resize(static_cast<size_t>(change.offset), '\0');
      continue;
    }
    const int64_t end = change.offset + static_cast<int64_t>(change.bytes.size());
    if (kind == CutKind::RandomSectors) {
      for (int64_t at = change.offset; at < end;) {
        // Ends the piece at the next sector boundary or the end of the write. 600 bytes at offset
        // 500 become 500 to 512, 512 to 1024 and 1024 to 1100, each kept or lost by itself.
        const int64_t pieceEnd = std::min(end, (at / kSector + 1) * kSector);
        if (keep(random)) {
          Put(image, at,
              std::string_view(change.bytes)
                  .substr(static_cast<size_t>(at - change.offset), static_cast<size_t>(pieceEnd - at)));
        }
        at = pieceEnd;
      }
    } else if (keep(random)) {
      Put(image, change.offset, change.bytes);
    } else if (kind == CutKind::LengthFirst) {
      Grow(image, end);
    }
  }
  return image;
}

FolderModel FolderModel::PowerCut(CutKind kind, std::mt19937& random) const {
  FolderModel cut;
  Entries entries = synced_;
  // Each name change not yet synced may have reached the disk or not, whatever came of
  // the others: no file system's order is counted on.
  std::bernoulli_distribution reached(0.5);
  for (const NameChange& change : kind == CutKind::Durable ? std::vector<NameChange>() : sinceSync_) {
    if (!reached(random)) continue;
    const auto named = entries.find(change.name);
    // An earlier change may have been skipped, so the old name can be absent or lead to another
    // inode; it is erased just when it still leads to this one. If adding "t" was lost but its
    // rename to "vant.d" was kept, "vant.d" still gets the new inode.
    const bool same = named != entries.end() && named->second == change.inode;
    if (change.kind == NameChange::Kind::Add) {
      entries[change.name] = change.inode;
    } else if (change.kind == NameChange::Kind::Rename) {
      if (same) entries.erase(named);
      entries[change.newName] = change.inode;
    } else if (same) {
      entries.erase(named);
    }
  }
  for (const auto& [name, id] : entries) {
    const std::string image = CutImage(inodes_.at(id), kind, random);
    const int64_t newId = cut.nextId_++;
    cut.inodes_[newId] = Inode{image, image, {}};
    cut.now_[name] = newId;
  }
  cut.synced_ = cut.now_;
  return cut;
}

std::map<std::string, std::string> FolderModel::Files() const {
  std::map<std::string, std::string> files;
  for (const auto& [name, id] : now_) files[name] = inodes_.at(id).now;
  return files;
}

// A file renamed since the folder's sync appears under its old name, with the bytes of its own
// last sync.
std::map<std::string, std::string> FolderModel::DurableFiles() const {
  std::map<std::string, std::string> files;
  for (const auto& [name, id] : synced_) files[name] = inodes_.at(id).synced;
  return files;
}

void FolderModel::Materialize(const std::string& folder) {
  // Ties to an earlier folder must go first, or a reused inode number could lead to the wrong
  // file.
  fromReal_.clear();
  for (const auto& [name, id] : now_) {
    WriteFile(folder + "/" + name, inodes_.at(id).now);
    fromReal_[RealInode(folder + "/" + name)] = id;
  }
  folderInode_ = RealInode(folder);
}

std::string FolderModel::Key() const {
  const auto hash = [](const std::string& bytes) { return std::to_string(std::hash<std::string>{}(bytes)); };
  std::string key;
  for (const auto& [name, id] : now_) {
    const Inode& inode = inodes_.at(id);
    key += name + "=" + std::to_string(id) + ":" + hash(inode.now) + "/" + hash(inode.synced) + ";";
    for (const Change& change : inode.unsynced) {
      key += std::to_string(change.truncate) + "@" + std::to_string(change.offset) + hash(change.bytes) + ",";
    }
  }
  key += "|";
  for (const auto& [name, id] : synced_) {
    key += name + "=" + std::to_string(id) + ":" + hash(inodes_.at(id).synced) + ";";
  }
  // The pending name changes go in by order and inode id, because PowerCut replays them in that
  // order and compares ids.
  for (const NameChange& change : sinceSync_) {
    key.append("|").append(std::to_string(static_cast<int>(change.kind))).append(change.name).append(">");
    key.append(change.newName).append("=").append(std::to_string(change.inode));
  }
  return key;
}

}  // namespace norvella::testing
