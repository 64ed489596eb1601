// The compile pass reads the card file in blocks of whole records rather than one record
// at a time, so that a large file costs a few thousand reads; the tick is served before
// each block. The report loop reads with pread too, never through a mapping, so that a
// card file cut short from outside during a run is a failed read with a message, not a
// crash: each stretch of the report order that follows the file (all of it in file
// order) is one read of up to a block, so a sorted run costs a read per card where the
// order jumps and a file-order run a read per block.
#include "reports/ReportOrder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Failure.h"
#include "reports/DirectorySort.h"

namespace norvella {

namespace {

// 768 KB of records per read.
constexpr int64_t kCompileBlockRecords = 1024;

// The most records the report loop reads at once: 768 KB.
constexpr int64_t kReportBlockRecords = 1024;

}  // namespace

void CompileSortKeys(const CardFile& cards, PrintState& print, const std::function<void()>& serveEvents) {
  const int64_t count = cards.Count();
  if (static_cast<int64_t>(print.sortKeys.size()) < count + 1) {
    print.sortKeys.resize(static_cast<size_t>(count + 1));
    print.sortRecords.resize(static_cast<size_t>(count + 1));
  }
  const size_t lineOffset = static_cast<size_t>(print.sortLine - 1) * kLineLength;
  std::vector<char> block(static_cast<size_t>(std::min(count, kCompileBlockRecords)) * kRecordSize);
  for (int64_t first = 1; first <= count;) {
    serveEvents();
    const int64_t wanted = std::min(kCompileBlockRecords, count - first + 1);
    const int64_t got = cards.ReadBlock(first, wanted, block.data());
    if (got <= 0) {
      throw Failure(cards.path() + ": record " + std::to_string(first) + " cannot be read (the file holds " +
                    std::to_string(cards.Count()) + ")");
    }
    for (int64_t n = 0; n < got; ++n) {
      const int64_t k = first + n;
      print.sortRecords[k] = k;
      print.sortKeys.Set(static_cast<size_t>(k), {block.data() + n * kRecordSize + lineOffset, kLineLength});
    }
    first += got;
  }
}

void SortForReport(const CardFile& cards, PrintState& print, Random& random,
                   const std::function<void()>& serveEvents, SortOrder order) {
  const int64_t count = cards.Count();
  CompileSortKeys(cards, print, serveEvents);
  SortWork work{print.sortKeys, print.sortRecords, random, serveEvents};
  if (order == SortOrder::Locale) {
    SortByCollation(work, 1, count);
  } else {
    QuickSort(work, 1, count);
  }
  print.sortKeys.ReleaseBeyond(kSortCapacity + 1);
}

int64_t ReportRecord(const PrintState& print, int64_t k) {
  return print.sortLine == 0 ? k : print.sortRecords[k];
}

int64_t ForEachCardInReportOrder(const CardFile& cards, const PrintState& print,
                                 const std::function<void()>& serveEvents,
                                 const std::function<void(const Card&)>& printCard) {
  const int64_t count = cards.Count();
  std::vector<char> block(static_cast<size_t>(std::min(count, kReportBlockRecords)) * kRecordSize);
  Card card;
  int64_t printed = 0;
  for (int64_t k = 1; k <= count;) {
    const int64_t first = ReportRecord(print, k);
    if (first < 1 || first > count) {
      throw Failure(cards.path() + ": there is no record " + std::to_string(first) + " (the file holds " +
                    std::to_string(count) + ")");
    }
    int64_t run = 1;
    while (run < kReportBlockRecords && k + run <= count && first + run <= count &&
           ReportRecord(print, k + run) == first + run) {
      ++run;
    }
    const int64_t got = cards.ReadBlock(first, run, block.data());
    if (got < run) {
      throw Failure(cards.path() + ": record " + std::to_string(first + got) +
                    " cannot be read: the file holds " + std::to_string(cards.Count()) +
                    " records now, fewer than the " + std::to_string(count) +
                    " the print run began with (was it cut short from outside?)");
    }
    for (int64_t n = 0; n < run; ++n) {
      serveEvents();
      const int64_t record = first + n;
      const bool chosen =
          print.chosenRecords.empty() ||
          (static_cast<size_t>(record) < print.chosenRecords.size() && print.chosenRecords[record]);
      if (chosen) {
        std::memcpy(card.bytes.data(), block.data() + n * kRecordSize, kRecordSize);
        if (!card.IsDeleted()) {
          printCard(card);
          ++printed;
        }
      }
      if (print.progress) print.progress(printed, k + n, count);
    }
    k += run;
  }
  return printed;
}

}  // namespace norvella
