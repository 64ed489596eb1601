// Export reads the card file through a reader of its own, never locked, in blocks; the
// count is taken once, at the start.
#include "exchange/CardExport.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Failure.h"
#include "base/FileCalls.h"
#include "console/Cp437.h"
#include "exchange/CardColumns.h"
#include "exchange/Csv.h"
#include "storage/CardFileReader.h"

namespace norvella {

namespace {

constexpr int64_t kBlockRecords = 512;

std::string_view WithoutTrailingSpaces(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line;
}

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
  const CardFileReader file(cardPath);
  const int64_t count = file.Count();
  sink(CardCsvHeader());

  std::vector<char> block(static_cast<size_t>(std::min(count, kBlockRecords) * kRecordSize));
  Card card;
  int64_t written = 0;
  for (int64_t first = 1; first <= count; first += kBlockRecords) {
    const int64_t wanted = std::min(kBlockRecords, count - first + 1);
    // Only a file cut short while we read it ends early; its whole records still count.
    const int64_t records = file.ReadBlock(first, wanted, block.data());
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
