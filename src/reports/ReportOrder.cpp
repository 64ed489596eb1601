// The compile pass reads the card file in blocks of whole records rather than one record
// at a time, so that a large file costs a few thousand reads; the tick is served before
// each block. The report loop takes its records from a view of the mapped card file, so
// that a sorted run, which jumps across the file, costs no read call per card.
#include "reports/ReportOrder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Failure.h"
#include "reports/DirectorySort.h"
#include "storage/RecordView.h"

namespace norvella {

namespace {

// 768 KB of records per read.
constexpr int64_t kCompileBlockRecords = 1024;

// How many positions ahead the report loop asks for a card's memory.
constexpr int64_t kPrefetchAhead = 8;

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
                   const std::function<void()>& serveEvents) {
  const int64_t count = cards.Count();
  CompileSortKeys(cards, print, serveEvents);
  SortWork work{print.sortKeys, print.sortRecords, random, serveEvents};
  QuickSort(work, 1, count);
  print.sortKeys.ReleaseBeyond(kSortCapacity + 1);
}

int64_t ReportRecord(const PrintState& print, int64_t k) {
  return print.sortLine == 0 ? k : print.sortRecords[k];
}

void ForEachCardInReportOrder(const CardFile& cards, const PrintState& print,
                              const std::function<void()>& serveEvents,
                              const std::function<void(const Card&)>& printCard) {
  const int64_t count = cards.Count();
  const RecordView records(cards, count);
  Card card;
  int64_t printed = 0;
  for (int64_t k = 1; k <= count; ++k) {
    // A sorted run jumps across the file: asking for a card a few positions ahead lets
    // its memory arrive while this one prints.
    if (k + kPrefetchAhead <= count) {
      const int64_t ahead = ReportRecord(print, k + kPrefetchAhead);
      if (ahead >= 1 && ahead <= count) {
        for (int offset = 0; offset < kRecordSize; offset += 64)
          __builtin_prefetch(records.Record(ahead) + offset);
      }
    }
    serveEvents();
    const int64_t record = ReportRecord(print, k);
    if (record < 1 || record > count) {
      throw Failure(cards.path() + ": there is no record " + std::to_string(record) + " (the file holds " +
                    std::to_string(count) + ")");
    }
    const bool chosen =
        print.chosenRecords.empty() ||
        (static_cast<size_t>(record) < print.chosenRecords.size() && print.chosenRecords[record]);
    if (chosen) {
      std::memcpy(card.bytes.data(), records.Record(record), kRecordSize);
      if (!card.IsDeleted()) {
        printCard(card);
        ++printed;
      }
    }
    if (print.progress) print.progress(printed, k, count);
  }
}

}  // namespace norvella
