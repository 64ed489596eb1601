// Export reads the card file through a descriptor of its own, opened read-only and never
// locked: the running program holds the lock for its whole run, and a reader must not
// wait for it. Records are read in blocks; the count is taken once, at the start.
#include "exchange/CardExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/Failure.h"
#include "console/Cp437.h"
#include "exchange/CardColumns.h"
#include "exchange/Csv.h"
#include "storage/FileCalls.h"

namespace norvella {

namespace {

constexpr int64_t kBlockRecords = 512;

std::string_view WithoutTrailingSpaces(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line;
}

// The file's length once it is a whole number of records. A program appending a card
// this very moment can show a part of it for a moment, so a few short waits come first.
int64_t WholeLength(int fd, const std::string& path) {
  int64_t length = FileLength(fd, path);
  for (int tries = 0; length % kRecordSize != 0 && tries < 20; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    length = FileLength(fd, path);
  }
  if (length % kRecordSize != 0) {
    throw Failure(path + ": its length, " + std::to_string(length) +
                  " bytes, is not a whole number of 768-byte cards");
  }
  return length;
}

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) {
    while ((fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (fd_ < 0) throw Failure(SystemMessage(path, errno));
  }
  ~ReadOnlyFile() { ::close(fd_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace

std::string CardCsvHeader() {
  std::vector<std::string> names{std::string(kRecordColumn)};
  for (int n = 1; n <= kCardLines; ++n) names.push_back(CardLineColumn(n));
  std::string row;
  AppendCsvRow(row, std::vector<std::string_view>(names.begin(), names.end()));
  return row;
}

std::string CardCsvRow(int64_t record, const Card& card) {
  std::vector<std::string> fields{std::to_string(record)};
  for (int n = 1; n <= kCardLines; ++n)
    fields.push_back(Cp437TextToUtf8(WithoutTrailingSpaces(card.Line(n))));
  std::string row;
  AppendCsvRow(row, std::vector<std::string_view>(fields.begin(), fields.end()));
  return row;
}

int64_t ExportCards(const std::string& cardPath, bool includeDeleted, const TextSink& sink) {
  ReadOnlyFile file(cardPath);
  const int64_t count = WholeLength(file.fd(), cardPath) / kRecordSize;
  sink(CardCsvHeader());

  std::vector<char> block(static_cast<size_t>(std::min(count, kBlockRecords) * kRecordSize));
  Card card;
  int64_t written = 0;
  for (int64_t first = 1; first <= count; first += kBlockRecords) {
    const int64_t wanted = std::min(kBlockRecords, count - first + 1);
    const size_t got = ReadAt(file.fd(), block.data(), static_cast<size_t>(wanted) * kRecordSize,
                              (first - 1) * kRecordSize, cardPath);
    // Only a file cut short while we read it ends early; its whole records still count.
    const int64_t records = static_cast<int64_t>(got) / kRecordSize;
    std::string text;
    for (int64_t k = 0; k < records; ++k) {
      std::memcpy(card.bytes.data(), block.data() + k * kRecordSize, kRecordSize);
      if (card.IsDeleted() && !includeDeleted) continue;
      text += CardCsvRow(first + k, card);
      ++written;
    }
    sink(text);
    if (records < wanted) break;
  }
  return written;
}

}  // namespace norvella
