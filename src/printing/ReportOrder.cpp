// The compile pass reads the card file in blocks of whole records rather than one record
// at a time, so that a large file costs a few thousand reads; the tick is served before
// each block. The report loop takes its records from a view of the mapped card file, so
// that a sorted run, which jumps across the file, costs no read call per card.
#include "printing/ReportOrder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Failure.h"
#include "storage/RecordView.h"

namespace norvella {

namespace {

// 768 KB of records per read.
constexpr int64_t kCompileBlockRecords = 1024;

// How many positions ahead the report loop asks for a card's memory.
constexpr int64_t kPrefetchAhead = 8;

}  // namespace

void CompileSortKeys(Program& p) {
  const int64_t count = p.cards.cardCount;
  if (static_cast<int64_t>(p.print.sortKeys.size()) < count + 1) {
    p.print.sortKeys.resize(static_cast<size_t>(count + 1));
    p.print.sortRecords.resize(static_cast<size_t>(count + 1));
  }
  const size_t lineOffset = static_cast<size_t>(p.print.sortLine - 1) * kLineLength;
  std::vector<char> block(static_cast<size_t>(std::min(count, kCompileBlockRecords)) * kRecordSize);
  for (int64_t first = 1; first <= count;) {
    p.console.ServeEvents();
    const int64_t wanted = std::min(kCompileBlockRecords, count - first + 1);
    const int64_t got = p.cards.cardFile.ReadBlock(first, wanted, block.data());
    if (got <= 0) {
      throw Failure(p.cards.cardFile.path() + ": record " + std::to_string(first) +
                    " cannot be read (the file holds " + std::to_string(p.cards.cardFile.Count()) + ")");
    }
    for (int64_t n = 0; n < got; ++n) {
      const int64_t k = first + n;
      p.cards.currentRecord = k;
      p.print.sortRecords[k] = k;
      p.print.sortKeys.Set(static_cast<size_t>(k),
                           {block.data() + n * kRecordSize + lineOffset, kLineLength});
    }
    if (first + got > count) {
      std::memcpy(p.cards.currentCard.bytes.data(), block.data() + (got - 1) * kRecordSize, kRecordSize);
    }
    first += got;
  }
  p.cards.currentRecord = count + 1;
}

int64_t ReportRecord(const Program& p, int64_t k) {
  return p.print.sortLine == 0 ? k : p.print.sortRecords[k];
}

void ForEachCardInReportOrder(Program& p, const std::function<void()>& printCard) {
  const int64_t count = p.cards.cardCount;
  const RecordView records(p.cards.cardFile, count);
  for (int64_t k = 1; k <= count; ++k) {
    // A sorted run jumps across the file: asking for a card a few positions ahead lets
    // its memory arrive while this one prints.
    if (k + kPrefetchAhead <= count) {
      const int64_t ahead = ReportRecord(p, k + kPrefetchAhead);
      if (ahead >= 1 && ahead <= count) {
        for (int offset = 0; offset < kRecordSize; offset += 64)
          __builtin_prefetch(records.Record(ahead) + offset);
      }
    }
    p.console.ServeEvents();
    p.cards.currentRecord = k;
    const int64_t record = ReportRecord(p, k);
    if (record < 1 || record > count) {
      throw Failure(p.cards.cardFile.path() + ": there is no record " + std::to_string(record) +
                    " (the file holds " + std::to_string(count) + ")");
    }
    std::memcpy(p.cards.currentCard.bytes.data(), records.Record(record), kRecordSize);
    if (!p.cards.currentCard.IsDeleted()) printCard();
  }
  p.cards.currentRecord = count + 1;
}

}  // namespace norvella
