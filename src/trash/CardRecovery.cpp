// The row goes out in one write and is synced before the run goes on ending, so that the
// card is on the disk by the time the exit message says so. The file is opened without
// following a symbolic link and without waiting on a FIFO: only a regular file is appended to.
#include "trash/CardRecovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "base/Cp437.h"
#include "base/Failure.h"
#include "base/FileDescriptor.h"
#include "base/VisibleText.h"
#include "contacts/csv/CardExport.h"
#include "contacts/csv/Csv.h"

namespace norvella {

namespace {

std::string_view WithoutTrailingSpaces(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line;
}

std::string RecoveryRow(const Card& card, int64_t record) {
  std::vector<std::string> fields{record > 0 ? std::to_string(record) : std::string()};
  for (int n = 1; n <= kCardLines; ++n)
    fields.push_back(Cp437TextToUtf8(WithoutTrailingSpaces(card.Line(n))));
  std::string row;
  AppendCsvRow(row, std::vector<std::string_view>(fields.begin(), fields.end()));
  return row;
}

// Written while the run is ending by a signal: its open and write loops retry EINTR
// without looking at the ending signal, which the base helpers would throw on.
class AppendedFile {
 public:
  explicit AppendedFile(const std::string& path) : path_(path) {
    while (!fd_.valid()) {
      fd_.Reset(
          ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
      if (!fd_.valid() && errno != EINTR) break;
    }
    // ELOOP: the name is a symbolic link; ENXIO: a FIFO or socket nobody reads.
    if (!fd_ && errno == ELOOP) Fail("a symbolic link, not a regular file");
    if (!fd_ && errno == ENXIO) Fail("not a regular file");
    if (!fd_) Fail();
    struct stat status;
    if (::fstat(fd_.get(), &status) != 0) Fail();
    if (!S_ISREG(status.st_mode)) Fail("not a regular file");
    empty_ = status.st_size == 0;
  }
  bool empty() const { return empty_; }

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (!(n < 0 && errno == EINTR)) {
        Fail();
      }
    }
    if (::fsync(fd_.get()) != 0) Fail();
    if (::close(fd_.Release()) != 0 && errno != EINTR) Fail();
  }

 private:
  [[noreturn]] void Fail(const char* what = nullptr) {
    const std::string name = VisibleText(path_);
    throw Failure(what ? name + ": " + what : SystemMessage(name, errno));
  }

  std::string path_;
  FileDescriptor fd_;
  bool empty_ = false;
};

// The folder as the user can find it again from anywhere: relative names from the
// current folder.
std::string Absolute(const std::string& folder) {
  if (!folder.empty() && folder[0] == '/') return folder;
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return folder.empty() ? "." : folder;
  const std::string current = here;
  if (folder.empty() || folder == ".") return current;
  return current + (current.back() == '/' ? "" : "/") + folder;
}

}  // namespace

std::string AppendRecoveredCard(const std::string& folder, const Card& card, int64_t record) {
  const std::string path = (folder.empty() ? "" : folder + "/") + kRecoveryFileName;
  AppendedFile file(path);
  std::string text = file.empty() ? CardCsvHeader() : std::string();
  text += RecoveryRow(card, record);
  file.Write(text);
  return path;
}

std::string KeepInterruptedCard(const std::string& folder, const Card& card, int64_t record) {
  try {
    AppendRecoveredCard(folder, card, record);
    const std::string where = VisibleText(Absolute(folder));
    return std::string("the card being typed was kept in ") + where + "/" + kRecoveryFileName +
           "; \"norvella import " + kRecoveryFileName + "\" in that folder brings it back";
  } catch (const Failure& failure) {
    return std::string("the card being typed could not be kept: ") + failure.what();
  } catch (const std::exception& error) {
    return std::string("the card being typed could not be kept: ") + error.what();
  }
}

}  // namespace norvella
