// CSV text: rows of fields separated by commas, each row ended by 13, 10. A field that
// holds a comma, a quote or a line break is written between quotes, its quotes doubled.
// The reader also takes rows ended by 10 alone and a last row with no line end; it keeps
// line breaks inside quoted fields as they are, so that the caller can refuse them. It
// reads text that arrives in pieces (a file or a pipe) one row at a time, holding one
// piece and one row, so that a file of any size takes the same memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvella {

// The longest field a CSV reader takes: far more than any card line or contact field
// holds, and a bound on what one field (a file with no line end, a planted export) can
// make the reader hold.
constexpr size_t kLongestCsvField = size_t{1} << 20;

// Appends the row to `out`, fields quoted where needed, ended by 13, 10.
void AppendCsvRow(std::string& out, const std::vector<std::string_view>& fields);

// Appends one field, between quotes with its quotes doubled when it holds a comma, a
// quote or a line break, else as it is.
void AppendCsvField(std::string& out, std::string_view field);

struct CsvRow {
  int64_t number = 0;  // 1 for the first row of the text
  int64_t line = 0;    // the text's line on which the row begins, 1-based
  std::vector<std::string> fields;
};

// Where the text stops being CSV: the row, the field (1-based) and what is wrong.
struct CsvFault {
  int64_t row = 0;
  int64_t line = 0;
  int64_t field = 0;
  std::string what;
  bool fieldTooLong = false;  // the field held more than the reader's longest
};

struct CsvTable {
  std::vector<CsvRow> rows;  // every row before the fault, when there is one
  std::optional<CsvFault> fault;
};

// Reads rows one at a time from text that a source hands over in pieces, or from a whole
// text, for files too large to hold as a table of fields. Reading stops at the end of the
// text or at the first fault (see ReadCsv).
class CsvReader {
 public:
  // Fills up to `size` bytes at `buffer` and returns how many; 0 at the end of the text.
  // A failure to read is thrown by the source and passes through the reader.
  using Source = std::function<size_t(char* buffer, size_t size)>;

  // Fields are separated by `separator` (a comma; other programs also write semicolons
  // or tabs).
  explicit CsvReader(Source source, char separator = ',', size_t pieceSize = 1 << 20);
  // Reads a whole text held in memory, row by row.
  explicit CsvReader(std::string_view text, char separator = ',');

  // Skips `prefix` (a byte-order mark) when the text begins with it; before the first row.
  void SkipPrefix(std::string_view prefix);

  // A row whose fields hold more than `bytes` is a fault, so that a source without line
  // ends (a device) cannot fill the memory.
  void SetLongestRow(size_t bytes) { longestRow_ = bytes; }

  // The next row into `row`, whose fields' storage is reused; false at the end of the
  // text or at a fault.
  bool Next(CsvRow& row);
  const std::optional<CsvFault>& fault() const { return fault_; }

 private:
  // At least `count` unread bytes in the buffer, reading more as needed; false when the
  // text ends first.
  bool Has(size_t count);
  bool Fault(CsvRow& row, size_t fields, std::string what);

  Source source_;
  char separator_;
  std::vector<char> buffer_;
  size_t at_ = 0;   // the next unread byte
  size_t end_ = 0;  // the end of the bytes read
  bool ended_ = false;
  size_t longestRow_ = SIZE_MAX;
  size_t longestField_ = kLongestCsvField;
  int64_t rowNumber_ = 0;
  int64_t line_ = 1;
  std::optional<CsvFault> fault_;
};

// Splits a whole text into rows of fields separated by `separator`. Reading stops at the
// first fault: a quote inside a field that does not begin with one, anything but the
// separator or a line end after a closing quote, a quoted field that the text ends
// inside, or a field longer than kLongestCsvField.
CsvTable ReadCsv(std::string_view text, char separator = ',');

// The separator of a text: of comma, semicolon and tab, the one its first row (outside
// quotes) holds most often; a comma when it holds none of them.
char CsvSeparatorOf(std::string_view text);

}  // namespace norvella
