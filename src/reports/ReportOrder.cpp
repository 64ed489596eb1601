// The compile pass reads the card file in blocks of whole records rather than one record
// at a time, so that a large file costs a few thousand reads; the tick is served before
// each block. The report loop reads with pread too, never through a mapping, so that a
// card file cut short from outside during a run is a failed read with a message, not a
// crash. It reads the report order a stretch of 1024 positions at a time: a stretch's
// records are read in file order, neighbours in one read, straight into their places
// in the stretch. A file-order run reads each stretch as it comes, one read per stretch;
// a sorted run reads the next stretch on a few threads of its own while it prints this one, so the
// reads, about one per card, cost the run next to no time of its own. A record that
// cannot be read stops the run after the cards of every position before it.
#include "reports/ReportOrder.h"

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "base/Failure.h"
#include "base/TaskThreads.h"
#include "reports/DirectorySort.h"

namespace norvella {

namespace {

// 768 KB of records per read.
constexpr int64_t kCompileBlockRecords = 1024;

// The positions of the report order read at once: 768 KB of records.
constexpr int64_t kStretchPositions = 1024;

// Records this close in the file are read in one read, the records between them with
// them: a few hundred bytes more cost less than another call.
constexpr int64_t kReadTogetherGap = 4;

// The readers of a sorted run's next stretch: a read per card costs about as much as
// printing the card, so one reader alone would hold the run back.
constexpr int64_t kSortedReaders = 3;

// What one reader of a stretch reads: slots from..to-1 of it, their records in file
// order as (record, slot), and where it stopped (`to` when it read them all).
struct StretchPart {
  int64_t from = 0;
  int64_t to = 0;
  int64_t stop = 0;
  std::exception_ptr failure;
  std::vector<std::pair<int64_t, int64_t>> wanted;
  std::vector<char> spare;
};

// A stretch of the report order, positions first..first+size-1, with the record of
// position first+n at byte 768 * n of `records`. The first `read` positions hold their
// records; when read < size, `failure` says why the record at position first+read is
// not there, and nothing after it counts. A sorted stretch is read by a few readers at
// once, each for slots of its own.
struct Stretch {
  int64_t first = 0;
  int64_t size = 0;
  int64_t read = 0;
  std::exception_ptr failure;
  std::vector<char> records;
  std::vector<StretchPart> parts;
};

Failure CutShort(const CardFile& cards, int64_t record, int64_t count) {
  return Failure(cards.path() + ": record " + std::to_string(record) + " cannot be read: the file holds " +
                 std::to_string(cards.Count()) + " records now, fewer than the " + std::to_string(count) +
                 " the print run began with (was it cut short from outside?)");
}

// Makes the stretch ready for positions first..first+size-1 read by `readers` readers.
void BeginStretch(Stretch& s, int64_t first, int64_t size, int64_t readers) {
  s.first = first;
  s.size = size;
  s.records.resize(static_cast<size_t>(size) * kRecordSize);
  s.parts.resize(static_cast<size_t>(readers));
  for (int64_t n = 0; n < readers; ++n) {
    s.parts[n].from = size * n / readers;
    s.parts[n].to = size * (n + 1) / readers;
  }
}

// Reads the records of one part's slots into the stretch. A record outside 1..count, a
// read that comes back short or fails, stops the part at the first slot, in report
// order, whose record it leaves out.
void ReadPart(const CardFile& cards, const PrintState& print, int64_t count, Stretch& s, StretchPart& part) {
  part.stop = part.to;
  part.failure = nullptr;
  part.wanted.clear();
  for (int64_t n = part.from; n < part.to; ++n) part.wanted.emplace_back(ReportRecord(print, s.first + n), n);
  // Positions in file order already (a file-order run) need no sort.
  if (!std::is_sorted(part.wanted.begin(), part.wanted.end()))
    std::sort(part.wanted.begin(), part.wanted.end());
  // Stops the part at `slot` unless an earlier one stopped it already.
  const auto stopAt = [&part](int64_t slot, std::exception_ptr why) {
    if (slot < part.stop) {
      part.stop = slot;
      part.failure = std::move(why);
    }
  };
  const auto& wanted = part.wanted;
  size_t i = 0;
  try {
    while (i < wanted.size()) {
      const int64_t low = wanted[i].first;
      if (low < 1 || low > count) {
        const auto failure =
            std::make_exception_ptr(Failure(cards.path() + ": there is no record " + std::to_string(low) +
                                            " (the file holds " + std::to_string(count) + ")"));
        for (; i < wanted.size() && (wanted[i].first < 1 || wanted[i].first > count); ++i) {
          stopAt(wanted[i].second, failure);
        }
        continue;
      }
      // The records read together: those whose slots follow one another go straight
      // into the stretch, others into the spare buffer and then to their slots.
      size_t j = i + 1;
      bool inPlace = true;
      while (j < wanted.size() && wanted[j].first <= count &&
             wanted[j].first - wanted[j - 1].first <= kReadTogetherGap &&
             wanted[j].first - low < kStretchPositions) {
        inPlace = inPlace && wanted[j].first == wanted[j - 1].first + 1 &&
                  wanted[j].second == wanted[j - 1].second + 1;
        ++j;
      }
      const int64_t span = wanted[j - 1].first - low + 1;
      char* target = s.records.data() + wanted[i].second * kRecordSize;
      if (!inPlace) {
        part.spare.resize(static_cast<size_t>(span) * kRecordSize);
        target = part.spare.data();
      }
      const int64_t got = cards.ReadBlock(low, span, target);
      for (size_t q = i; q < j; ++q) {
        const auto [record, slot] = wanted[q];
        if (record - low >= got) {
          stopAt(slot, std::make_exception_ptr(CutShort(cards, record, count)));
        } else if (!inPlace) {
          std::memcpy(s.records.data() + slot * kRecordSize, target + (record - low) * kRecordSize,
                      kRecordSize);
        }
      }
      i = j;
    }
  } catch (...) {
    // A read that failed: the records not read by then are all missing.
    const std::exception_ptr failure = std::current_exception();
    for (; i < wanted.size(); ++i) stopAt(wanted[i].second, failure);
  }
}

// The stretch as its parts left it: read up to the first slot a part stopped at.
void EndStretch(Stretch& s) {
  s.read = s.size;
  s.failure = nullptr;
  for (const StretchPart& part : s.parts) {
    if (part.stop < part.to && part.stop < s.read) {
      s.read = part.stop;
      s.failure = part.failure;
    }
  }
}

// The readers of a sorted run, started with every signal blocked on their threads, so
// that the program's handlers run on its own thread.
void StartReaders(std::optional<TaskThreads>& readers) {
  sigset_t all, mine;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &mine);
  readers.emplace(kSortedReaders, kSortedReaders);
  ::pthread_sigmask(SIG_SETMASK, &mine, nullptr);
}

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
  const bool sorted = print.sortLine != 0;
  Stretch stretch;
  Stretch next;
  // Declared after the stretches they fill, so that a run ended by a throw waits for them.
  std::optional<TaskThreads> readers;
  if (sorted && count > kStretchPositions) StartReaders(readers);
  if (count > 0) {
    BeginStretch(stretch, 1, std::min(count, kStretchPositions), 1);
    ReadPart(cards, print, count, stretch, stretch.parts[0]);
    EndStretch(stretch);
  }
  Card card;
  int64_t printed = 0;
  while (stretch.size > 0) {
    const int64_t nextFirst = stretch.first + stretch.size;
    const int64_t nextSize = std::min(count - nextFirst + 1, kStretchPositions);
    if (sorted && nextSize > 0) {
      BeginStretch(next, nextFirst, nextSize, kSortedReaders);
      for (StretchPart& part : next.parts) {
        readers->Hand([&cards, &print, count, &next, &part] { ReadPart(cards, print, count, next, part); });
      }
    }
    for (int64_t n = 0; n < stretch.read; ++n) {
      serveEvents();
      const int64_t record = ReportRecord(print, stretch.first + n);
      const bool chosen =
          print.chosenRecords.empty() ||
          (static_cast<size_t>(record) < print.chosenRecords.size() && print.chosenRecords[record]);
      if (chosen) {
        std::memcpy(card.bytes.data(), stretch.records.data() + n * kRecordSize, kRecordSize);
        if (!card.IsDeleted()) {
          printCard(card);
          ++printed;
        }
      }
      if (print.progress) print.progress(printed, stretch.first + n, count);
    }
    if (stretch.read < stretch.size) std::rethrow_exception(stretch.failure);
    if (nextSize <= 0) break;
    if (sorted) {
      readers->Finish();
    } else {
      BeginStretch(next, nextFirst, nextSize, 1);
      ReadPart(cards, print, count, next, next.parts[0]);
    }
    EndStretch(next);
    std::swap(stretch, next);
  }
  return printed;
}

}  // namespace norvella
