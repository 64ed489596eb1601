// CSV text: rows of fields separated by commas, each row ended by 13, 10. A field that
// holds a comma, a quote or a line break is written between quotes, its quotes doubled.
// The reader also takes rows ended by 10 alone and a last row with no line end; it keeps
// line breaks inside quoted fields as they are, so that the caller can refuse them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvella {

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
};

struct CsvTable {
  std::vector<CsvRow> rows;  // every row before the fault, when there is one
  std::optional<CsvFault> fault;
};

// Reads a text row by row, for files too large to hold as a table of fields. Reading
// stops at the first fault, as ReadCsv does.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text, char separator = ',');
  // The next row into `row`; false at the end of the text or at a fault.
  bool Next(CsvRow& row);
  // Where the text stopped being CSV, once Next has returned false.
  const std::optional<CsvFault>& fault() const { return fault_; }

 private:
  std::string_view text_;
  char separator_;
  size_t at_ = 0;
  int64_t line_ = 1;
  int64_t rowNumber_ = 0;
  std::optional<CsvFault> fault_;
};

// Splits a whole text into rows of fields separated by `separator` (a comma; other
// programs also write semicolons or tabs). Reading stops at the first fault: a quote
// inside a field that does not begin with one, anything but the separator or a line end
// after a closing quote, or a quoted field that the text ends inside.
CsvTable ReadCsv(std::string_view text, char separator = ',');

// The separator of a text: of comma, semicolon and tab, the one its first row (outside
// quotes) holds most often; a comma when it holds none of them.
char CsvSeparatorOf(std::string_view text);

}  // namespace norvella
