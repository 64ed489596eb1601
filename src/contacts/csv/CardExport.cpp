// Export reads the card file through a reader of its own, never locked, in blocks of
// 1,024 records, a few blocks at once by worker threads (by the calling thread alone where
// none can be started); each block's rows go out in one piece, in record order. The count
// is taken once, at the start.
#include "contacts/csv/CardExport.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/ByteRuns.h"
#include "base/Cp437.h"
#include "base/Failure.h"
#include "contacts/csv/CardColumns.h"
#include "contacts/csv/Csv.h"
#include "contacts/csv/LineShape.h"
#include "storage/CardFileReader.h"

namespace norvella {

namespace {

// 768 KB of records per read; the rows of one block go to the sink in one piece.
constexpr int64_t kBlockRecords = 1024;

// The longest row a card can make: the record number, and sixteen fields of 48 codes of
// up to three UTF-8 bytes each, all quotes doubled, between quotes, with their commas.
constexpr size_t kLongestRow = 24 + kCardLines * (2 * 3 * kLineLength + 3) + 2;

// A card's row written at `out`, which has room for kLongestRow bytes; returns its end.
// Commas and quotes are ASCII in code page 437 and in UTF-8 alike, and no glyph's UTF-8
// holds a line break, so the raw line tells whether its field needs quotes; a plain line
// is copied as it is, any other goes through the code page table.
char* WriteCardRow(char* out, int64_t record, const char* bytes, std::string& scratch) {
  out = std::to_chars(out, out + 24, record).ptr;
  for (int n = 0; n < kCardLines; ++n) {
    *out++ = ',';
    const char* line = bytes + n * kLineLength;
    const LineShape shape = ShapeOfLine(line);
    if (shape.plain && !shape.quotes) {
      std::memcpy(out, line, static_cast<size_t>(shape.length));
      out += shape.length;
      continue;
    }
    scratch.clear();
    AppendCp437AsUtf8(scratch, {line, static_cast<size_t>(shape.length)});
    std::string_view field = scratch;
    std::string quoted;
    if (shape.quotes) {
      AppendCsvField(quoted, scratch);
      field = quoted;
    }
    std::memcpy(out, field.data(), field.size());
    out += field.size();
  }
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

// One block's rows, made by a worker and waiting in its slot to go to the sink.
struct Piece {
  int64_t block = -1;  // -1: the slot is free
  std::vector<char> text;
  size_t used = 0;
  int64_t cards = 0;
  bool last = false;  // the file ended inside this block (it was cut short while we read)
};

// The blocks of records are read and turned into rows by a few workers at once, each
// taking the next block; the rows reach the sink in block order. A worker waits while
// its block's slot still holds a piece the sink has not taken, so at most kSlots pieces
// are held at any time.
class BlockExport {
 public:
  BlockExport(const CardFileReader& file, bool includeDeleted)
      : file_(file), count_(file.Count()), includeDeleted_(includeDeleted) {}

  int64_t Run(const TextSink& sink) {
    const int64_t blocks = (count_ + kBlockRecords - 1) / kBlockRecords;
    const int workers = static_cast<int>(std::clamp<int64_t>(blocks, 0, kWorkers));
    std::vector<std::thread> threads;
    // However the run ends, the workers are told to stop and are waited for.
    struct Joiner {
      BlockExport& work;
      std::vector<std::thread>& threads;
      ~Joiner() {
        {
          std::lock_guard<std::mutex> lock(work.mutex_);
          work.stop_ = true;
        }
        work.changed_.notify_all();
        for (std::thread& thread : threads) thread.join();
      }
    } joiner{*this, threads};
    try {
      for (int n = 0; n < workers; ++n) threads.emplace_back([this, blocks] { Work(blocks); });
    } catch (const std::system_error&) {
      // Fewer threads to be had (a memory limit): the ones started take every block.
    }
    if (threads.empty()) return RunHere(blocks, sink);

    int64_t written = 0;
    for (int64_t block = 0; block < blocks; ++block) {
      Piece piece;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        Piece& slot = slots_[block % kSlots];
        changed_.wait(lock, [&] { return slot.block == block || failure_; });
        if (slot.block != block) std::rethrow_exception(failure_);
        piece = std::move(slot);
        slot = Piece{};
        taken_ = block + 1;
      }
      changed_.notify_all();
      if (piece.used > 0) sink({piece.text.data(), piece.used});
      written += piece.cards;
      if (piece.last) break;
      // The piece's memory serves a later block: fresh memory for every block would
      // cost its page faults and its clearing again and again.
      std::lock_guard<std::mutex> lock(mutex_);
      spare_.push_back(std::move(piece.text));
    }
    return written;
  }

 private:
  static constexpr int64_t kWorkers = 4;
  static constexpr int64_t kSlots = 2 * kWorkers;

  // The rows of one block, written into `text`'s memory; `records` holds a block.
  Piece MakePiece(int64_t block, std::vector<char>& records, std::string& scratch,
                  std::vector<char> text) const {
    const int64_t first = block * kBlockRecords + 1;
    const int64_t wanted = std::min(kBlockRecords, count_ - first + 1);
    // Only a file cut short while we read it ends early; its whole records still count.
    const int64_t whole = file_.ReadBlock(first, wanted, records.data());
    Piece piece;
    piece.block = block;
    piece.last = whole < wanted;
    piece.text = std::move(text);
    piece.text.resize(std::max(piece.text.size(), static_cast<size_t>(whole) * 320 + kLongestRow));
    for (int64_t k = 0; k < whole; ++k) {
      const char* record = records.data() + k * kRecordSize;
      if (IsDeletedRecord(record) && !includeDeleted_) continue;
      if (piece.text.size() - piece.used < kLongestRow) piece.text.resize(2 * piece.text.size());
      char* end = WriteCardRow(piece.text.data() + piece.used, first + k, record, scratch);
      piece.used = static_cast<size_t>(end - piece.text.data());
      ++piece.cards;
    }
    return piece;
  }

  // Every block on the calling thread, where no worker could be started.
  int64_t RunHere(int64_t blocks, const TextSink& sink) const {
    std::vector<char> records(static_cast<size_t>(kBlockRecords) * kRecordSize);
    std::string scratch;
    std::vector<char> text;
    int64_t written = 0;
    for (int64_t block = 0; block < blocks; ++block) {
      Piece piece = MakePiece(block, records, scratch, std::move(text));
      if (piece.used > 0) sink({piece.text.data(), piece.used});
      written += piece.cards;
      if (piece.last) break;
      text = std::move(piece.text);
    }
    return written;
  }

  void Work(int64_t blocks) {
    std::vector<char> records(static_cast<size_t>(kBlockRecords) * kRecordSize);
    std::string scratch;
    try {
      for (int64_t block = next_++; block < blocks; block = next_++) {
        std::vector<char> text;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (!spare_.empty()) {
            text = std::move(spare_.back());
            spare_.pop_back();
          }
        }
        Piece piece = MakePiece(block, records, scratch, std::move(text));
        std::unique_lock<std::mutex> lock(mutex_);
        Piece& slot = slots_[block % kSlots];
        // The slot is this block's only once the block kSlots before it has gone to the
        // sink: were a later block to take it first, the sink would wait for this one for
        // ever, and this one for the slot.
        changed_.wait(lock, [&] { return (slot.block < 0 && block < taken_ + kSlots) || stop_; });
        if (stop_) return;
        slot = std::move(piece);
        lock.unlock();
        changed_.notify_all();
      }
    } catch (...) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
      changed_.notify_all();
    }
  }

  const CardFileReader& file_;
  const int64_t count_;
  const bool includeDeleted_;
  std::atomic<int64_t> next_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  Piece slots_[kSlots];
  std::vector<std::vector<char>> spare_;  // the memory of pieces gone to the sink
  bool stop_ = false;
  int64_t taken_ = 0;  // the blocks before this one have gone to the sink
  std::exception_ptr failure_;
};

}  // namespace

std::string CardCsvHeader() {
  std::vector<std::string> names{std::string(kRecordColumn)};
  for (int n = 1; n <= kCardLines; ++n) names.push_back(CardLineColumn(n));
  std::string row;
  AppendCsvRow(row, std::vector<std::string_view>(names.begin(), names.end()));
  return row;
}

int64_t ExportCards(const std::string& cardPath, bool includeDeleted, const TextSink& sink,
                    std::string* recoveryNote) {
  const CardFileReader file(cardPath);
  if (recoveryNote) *recoveryNote = file.recoveryNote();
  sink(CardCsvHeader());
  BlockExport work(file, includeDeleted);
  return work.Run(sink);
}

int64_t VisitCards(const std::string& cardPath, bool includeDeleted, const CardVisitor& visit,
                   std::string* recoveryNote) {
  const CardFileReader file(cardPath);
  if (recoveryNote) *recoveryNote = file.recoveryNote();
  const int64_t count = file.Count();
  std::vector<char> block(static_cast<size_t>(std::min(count, kBlockRecords) * kRecordSize));
  Card card;
  int64_t visited = 0;
  for (int64_t first = 1; first <= count; first += kBlockRecords) {
    const int64_t wanted = std::min(kBlockRecords, count - first + 1);
    // Only a file cut short while we read it ends early; its whole records still count.
    const int64_t records = file.ReadBlock(first, wanted, block.data());
    for (int64_t k = 0; k < records; ++k) {
      std::memcpy(card.bytes.data(), block.data() + k * kRecordSize, kRecordSize);
      if (card.IsDeleted() && !includeDeleted) continue;
      visit(first + k, card);
      ++visited;
    }
    if (records < wanted) break;
  }
  return visited;
}

}  // namespace norvella
