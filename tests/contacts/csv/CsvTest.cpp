// CSV text: quoting on the way out, splitting on the way in (both line ends, quoted
// commas, quotes and line breaks), the faults with their row and field, and random
// rows written and read back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "contacts/csv/Csv.h"

namespace norvella {
namespace {

TEST(Csv, QuotesOnlyWhereNeeded) {
  struct Case {
    std::vector<std::string_view> fields;
    const char* text;
  };
  const Case cases[] = {
      {{"a", "b"}, "a,b\r\n"},
      {{"", ""}, ",\r\n"},
      {{"Smith, John"}, "\"Smith, John\"\r\n"},
      {{"5\" disk"}, "\"5\"\" disk\"\r\n"},
      {{"\""}, "\"\"\"\"\r\n"},
      {{"two\nlines", "x"}, "\"two\nlines\",x\r\n"},
      {{"cr\r"}, "\"cr\r\"\r\n"},
      {{"  leading", "é½"}, "  leading,é½\r\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendCsvRow(out, c.fields);
    EXPECT_EQ(out, c.text);
  }
}

std::vector<std::vector<std::string>> Fields(const CsvTable& table) {
  std::vector<std::vector<std::string>> rows;
  for (const CsvRow& row : table.rows) rows.push_back(row.fields);
  return rows;
}

TEST(Csv, SplitsRows) {
  using Rows = std::vector<std::vector<std::string>>;
  struct Case {
    const char* text;
    Rows rows;
  };
  const Case cases[] = {
      {"", {}},
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},  // no line end after the last row
      {"a,\r\n,\r\n", {{"a", ""}, {"", ""}}},
      {"\r\n\nx\n", {{""}, {""}, {"x"}}},  // empty lines are rows of one empty field
      {"\"Smith, John\",\"5\"\" disk\"\r\n", {{"Smith, John", "5\" disk"}}},
      {"\"\",\"\"\"\"\n", {{"", "\""}}},
      {"\"two\r\nlines\",x\r\ny\r\n", {{"two\r\nlines", "x"}, {"y"}}},
      {"a\rb,c\r\n", {{"a\rb", "c"}}},  // a 13 that ends nothing stays in its field
      {"a,b\r", {{"a", "b"}}},
      {"é,½\r\n", {{"é", "½"}}},
  };
  for (const Case& c : cases) {
    const CsvTable table = ReadCsv(c.text);
    EXPECT_FALSE(table.fault) << c.text;
    EXPECT_EQ(Fields(table), c.rows) << c.text;
  }
}

TEST(Csv, CountsRowsAndLines) {
  const CsvTable table = ReadCsv("h\r\n\"a\nb\nc\"\r\nd\r\n");
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[1].number, 2);
  EXPECT_EQ(table.rows[1].line, 2);
  EXPECT_EQ(table.rows[2].number, 3);
  EXPECT_EQ(table.rows[2].line, 5);
}

TEST(Csv, FaultsNameRowAndField) {
  struct Case {
    const char* text;
    int64_t row, line, field;
    const char* what;
    size_t rowsBefore;
  };
  const Case cases[] = {
      {"a,b\r\nc,d\"e\r\n", 2, 2, 2, "a quote inside a field", 1},
      {"a,b\r\n\"c\"x,d\r\n", 2, 2, 1, "after a closing quote", 1},
      {"a,b\r\nc,\"d\" \r\n", 2, 2, 2, "after a closing quote", 1},
      {"a,b\r\nc,\"d\"\re\r\n", 2, 2, 2, "after a closing quote", 1},
      {"a\n\"b\nc\nd", 2, 2, 1, "ends inside a quoted field", 1},
      {"\"", 1, 1, 1, "ends inside a quoted field", 0},
  };
  for (const Case& c : cases) {
    const CsvTable table = ReadCsv(c.text);
    ASSERT_TRUE(table.fault) << c.text;
    EXPECT_EQ(table.fault->row, c.row) << c.text;
    EXPECT_EQ(table.fault->line, c.line) << c.text;
    EXPECT_EQ(table.fault->field, c.field) << c.text;
    EXPECT_NE(table.fault->what.find(c.what), std::string::npos) << table.fault->what;
    EXPECT_EQ(table.rows.size(), c.rowsBefore) << c.text;
  }
}

// Whatever the fields hold, what the writer makes the reader splits back into them.
TEST(Csv, RandomRowsComeBack) {
  std::mt19937 random(7);
  const std::vector<std::string> pieces = {"a", " ", ",", "\"", "\r", "\n", "\r\n", "é", "½", "x,y"};
  for (int round = 0; round < 300; ++round) {
    std::vector<std::vector<std::string>> rows(1 + random() % 4);
    const size_t width = 1 + random() % 5;
    std::string text;
    for (auto& row : rows) {
      for (size_t k = 0; k < width; ++k) {
        std::string field;
        for (size_t n = random() % 6; n > 0; --n) field += pieces[random() % pieces.size()];
        row.push_back(field);
      }
      // A lone empty field is written as nothing at all, which reads back the same.
      AppendCsvRow(text, std::vector<std::string_view>(row.begin(), row.end()));
    }
    const CsvTable table = ReadCsv(text);
    ASSERT_FALSE(table.fault) << text;
    ASSERT_EQ(Fields(table), rows) << text;
  }
}

// A row past the longest allowed is a fault naming it, however its bytes are split into
// fields and lines; the rows before it stand.
TEST(Csv, ARowLongerThanAllowedIsAFault) {
  for (const std::string& longRow :
       {std::string(300, 'x'), std::string(100, ',') + std::string(200, 'y'),
        std::string("\"") + std::string(150, '\n') + std::string(150, 'z') + "\""}) {
    const std::string text = "a,b\r\nc,d\r\n" + longRow + "\r\ne,f\r\n";
    std::string_view rest = text;
    CsvReader reader([&](char* buffer, size_t size) {
      const size_t n = std::min(size, rest.size());
      std::memcpy(buffer, rest.data(), n);
      rest.remove_prefix(n);
      return n;
    });
    reader.SetLongestRow(256);
    CsvRow row;
    int rows = 0;
    while (reader.Next(row)) ++rows;
    EXPECT_EQ(rows, 2);
    ASSERT_TRUE(reader.fault());
    EXPECT_EQ(reader.fault()->row, 3);
    EXPECT_EQ(reader.fault()->what, "the row is longer than 256 bytes");
  }
}

// A field past kLongestCsvField is a fault naming its row and field, quoted or not and
// however it arrives, so that a file of one endless field is never held whole.
TEST(Csv, AFieldLongerThanAllowedIsAFault) {
  const std::string longField(kLongestCsvField + 1, 'x');
  for (const std::string& field : {longField, std::string("\"") + longField + "\"",
                                   std::string("\"") + std::string(kLongestCsvField + 1, '\n') + "\""}) {
    const CsvTable table = ReadCsv("a,b\r\nc," + field + "\r\nd,e\r\n");
    EXPECT_EQ(table.rows.size(), 1u);
    ASSERT_TRUE(table.fault);
    EXPECT_EQ(table.fault->row, 2);
    EXPECT_EQ(table.fault->field, 2);
    EXPECT_TRUE(table.fault->fieldTooLong);
    EXPECT_EQ(table.fault->what, "the field is longer than 1048576 bytes");
  }
  const CsvTable fits = ReadCsv("a,b\r\nc," + std::string(kLongestCsvField, 'x') + "\r\n");
  EXPECT_FALSE(fits.fault);
  EXPECT_EQ(fits.rows.size(), 2u);
}

// Text that arrives in pieces of any size, down to one byte, reads as the same rows, lines
// and faults as the whole text: every boundary falls inside a quote pair, between 13 and
// 10, and at the end of a piece somewhere.
TEST(Csv, PiecesOfAnySizeReadAsTheWholeText) {
  std::mt19937 random(11);
  const std::vector<std::string> bits = {"a",  "bc", ",",    "\"", "\"\"",
                                         "\r", "\n", "\r\n", "é",  "\xEF\xBB\xBF"};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (size_t n = random() % 40; n > 0; --n) text += bits[random() % bits.size()];
    const char separator = round % 2 == 0 ? ',' : ';';
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{5}}) {
      std::string_view rest = text;
      // The source hands over at most `piece` bytes at a time, however much room there is.
      CsvReader reader(
          [&](char* buffer, size_t size) {
            const size_t n = std::min({size, piece, rest.size()});
            std::memcpy(buffer, rest.data(), n);
            rest.remove_prefix(n);
            return n;
          },
          separator, 16);
      reader.SkipPrefix("\xEF\xBB\xBF");
      CsvTable pieces;
      CsvRow row;
      while (reader.Next(row)) pieces.rows.push_back(row);
      const CsvTable expected = ReadCsv(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text, separator);
      ASSERT_EQ(Fields(pieces), Fields(expected)) << text << " in pieces of " << piece;
      for (size_t r = 0; r < pieces.rows.size(); ++r) {
        EXPECT_EQ(pieces.rows[r].number, expected.rows[r].number);
        EXPECT_EQ(pieces.rows[r].line, expected.rows[r].line);
      }
      ASSERT_EQ(reader.fault().has_value(), expected.fault.has_value()) << text;
      if (expected.fault) {
        EXPECT_EQ(reader.fault()->row, expected.fault->row);
        EXPECT_EQ(reader.fault()->line, expected.fault->line);
        EXPECT_EQ(reader.fault()->field, expected.fault->field);
        EXPECT_EQ(reader.fault()->what, expected.fault->what);
      }
    }
  }
}

}  // namespace
}  // namespace norvella
