// The folder mirror writes in three passes so that a large export costs one flush of
// the disk rather than one per file: every new or changed file into a temporary file
// beside it, one sync of the file system, then the renames and one sync of the folder.
// The record of what export wrote (kMirrorRecord) is widened before any file is written
// and narrowed after the removals, so that a file of ours is never left unrecorded.
#include "contacts/vcard/VCardExport.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "base/AtomicReplace.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/RegularFiles.h"
#include "contacts/CardContact.h"
#include "contacts/vcard/VdirLock.h"

namespace norvella {

namespace {

constexpr size_t kFlushSize = 1 << 18;
// Far more than a vCard of one card or the record of a folder's files.
constexpr size_t kLongestFile = size_t{64} << 20;

// A name export may have written: our UID prefix, ".vcf", and no folder part.
bool IsOurName(const std::string& name) {
  const std::string prefix = kCardUidPrefix;
  return name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - 4, 4, ".vcf") == 0 && name.find('/') == std::string::npos;
}

// The file's content, or nothing when it is absent (a link to nothing counts as absent,
// as the rename replaces it); opened as the card files are, so that a FIFO or a device
// under its name is refused rather than waited on.
std::optional<std::string> Existing(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw Failure(SystemMessage(path, errno));
  }
  if (!S_ISREG(status.st_mode)) throw Failure(path + ": is not a file, and export does not replace it");
  const FileDescriptor fd = OpenRegularFile(path, O_RDONLY);
  if (!fd) {
    if (errno == ENOENT) return std::nullopt;
    throw Failure(SystemMessage(path, errno));
  }
  return ReadAllFrom(fd.get(), path, kLongestFile);
}

std::set<std::string> ReadRecord(const std::string& path) {
  std::set<std::string> names;
  const std::optional<std::string> record = Existing(path);
  if (!record) return names;
  const std::string& text = *record;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (IsOurName(line)) names.insert(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return names;
}

void WriteRecord(const std::string& path, const std::set<std::string>& names) {
  std::string text = "# The files norvella export --vdir wrote here; it removes only these.\n";
  for (const std::string& name : names) text += name + "\n";
  if (Existing(path) == text) return;
  ReplaceFileAtomically(path, text);
}

// A temporary file is created afresh, never opened through a link or a file someone
// left under its name.
void WriteTemporary(const std::string& path, const std::string& bytes) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw Failure(SystemMessage(path, errno));
  FileDescriptor fd(OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666));
  if (!fd) throw Failure(SystemMessage(path, errno));
  WriteAt(fd.get(), bytes.data(), bytes.size(), 0, path);
  if (::close(fd.Release()) != 0 && errno != EINTR) throw Failure(SystemMessage(path, errno));
}

void MakeFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0777) == 0) return;
  const int err = errno;
  struct stat status {};
  if (err == EEXIST && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return;
  if (err == EEXIST) throw Failure(folder + ": is not a folder");
  throw Failure(SystemMessage(folder, err));
}

}  // namespace

int64_t ExportVCards(const std::string& cardPath, VCardVersion version, const TextSink& sink,
                     std::string* recoveryNote) {
  std::string text;
  const int64_t written = VisitCards(
      cardPath, false,
      [&](int64_t record, const Card& card) {
        text += WriteVCard(ContactFromCard(card), version, CardUid(record, card));
        if (text.size() >= kFlushSize) {
          sink(text);
          text.clear();
        }
      },
      recoveryNote);
  sink(text);
  return written;
}

FolderMirror ExportVCardFolder(const std::string& cardPath, const std::string& folder, VCardVersion version,
                               std::string* recoveryNote) {
  std::map<std::string, std::string> files;  // name -> content, every live card
  VisitCards(
      cardPath, false,
      [&](int64_t record, const Card& card) {
        const std::string uid = CardUid(record, card);
        files.emplace(uid + ".vcf", WriteVCard(ContactFromCard(card), version, uid));
      },
      recoveryNote);
  MakeFolder(folder);
  const VdirLock lock(folder);
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  const std::string recordPath = prefix + kMirrorRecord;

  const std::set<std::string> before = ReadRecord(recordPath);
  std::set<std::string> widened = before;
  for (const auto& [name, content] : files) widened.insert(name);
  WriteRecord(recordPath, widened);

  FolderMirror mirror;
  mirror.cards = static_cast<int64_t>(files.size());
  std::vector<std::string> changed;
  try {
    for (const auto& [name, content] : files) {
      const std::optional<std::string> now = Existing(prefix + name);
      if (now && *now == content) continue;
      changed.push_back(name);
      WriteTemporary(prefix + name + ".new", content);
    }
    if (!changed.empty()) {
      const FileDescriptor fd(OpenRetrying(folder, O_RDONLY | O_DIRECTORY));
      if (!fd) throw Failure(SystemMessage(folder, errno));
      if (::syncfs(fd.get()) != 0) throw Failure(SystemMessage(folder, errno));
    }
  } catch (...) {
    for (const std::string& name : changed) ::unlink((prefix + name + ".new").c_str());
    throw;
  }
  for (size_t k = 0; k < changed.size(); ++k) {
    const std::string path = prefix + changed[k];
    if (::rename((path + ".new").c_str(), path.c_str()) != 0) {
      const int err = errno;
      for (size_t rest = k; rest < changed.size(); ++rest)
        ::unlink((prefix + changed[rest] + ".new").c_str());
      throw Failure(SystemMessage(path, err));
    }
  }
  mirror.written = static_cast<int64_t>(changed.size());

  for (const std::string& name : before) {
    if (files.count(name) != 0) continue;
    if (::unlink((prefix + name).c_str()) == 0) {
      ++mirror.removed;
    } else if (errno != ENOENT) {
      throw Failure(SystemMessage(prefix + name, errno));
    }
  }
  if (mirror.written > 0 || mirror.removed > 0) SyncFolderOf(recordPath, folder);
  std::set<std::string> now;
  for (const auto& [name, content] : files) now.insert(name);
  WriteRecord(recordPath, now);
  return mirror;
}

}  // namespace norvella
