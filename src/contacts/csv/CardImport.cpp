// The check runs over every row even after a problem, so that one message lists all that
// is wrong (up to kShownProblems); only a malformed row ends it, because what follows a
// stray quote cannot be split into fields with any certainty. Rows are read one at a
// time and each good card is handed on at once, so a file of any size is checked in the
// memory of one row. A field of plain ASCII is a card line as it is.
#include "contacts/csv/CardImport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "base/ByteRuns.h"
#include "base/Cp437.h"
#include "base/Utf8.h"
#include "base/VisibleText.h"
#include "contacts/csv/CardColumns.h"
#include "contacts/csv/Csv.h"

namespace norvella {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kColumnList = "record, front1 to front8 and back1 to back8";

std::string CodePointName(char32_t point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(point));
  return name;
}

// "€" (U+20AC), or the code alone for characters a terminal would not show.
std::string Shown(char32_t point) {
  const bool invisible = point < 0x20 || (point >= 0x7F && point < 0xA0) || (point >= 0x300 && point < 0x370);
  if (invisible) return CodePointName(point);
  std::string shown = "\"";
  AppendUtf8(shown, point);
  shown += "\" (";
  shown += CodePointName(point);
  shown += ")";
  return shown;
}

std::string RowName(int64_t row, int64_t line) {
  std::string name = "row " + std::to_string(row);
  if (line != row) name += " (line " + std::to_string(line) + ")";
  return name;
}

class ProblemList {
 public:
  explicit ProblemList(CheckedCards& out) : out_(out) {}
  void Add(std::string text) {
    if (out_.problemCount++ < kShownProblems) out_.problems.push_back(std::move(text));
  }
  bool Any() const { return out_.problemCount > 0; }

 private:
  CheckedCards& out_;
};

// Field `field` as card line `line`: plain ASCII as it is, anything else through
// CardLineFromUtf8; false with `problem` saying why when it cannot be a card line.
bool TakeLine(Card& card, int line, std::string_view field, std::string& problem) {
  if (LeadingPrintableAscii(field) == field.size()) {
    const std::string_view text = WithoutTrailingSpaces(field);
    if (text.size() > static_cast<size_t>(kLineLength)) {
      problem = "the text is " + std::to_string(text.size()) + " characters long, and a card line holds " +
                std::to_string(kLineLength);
      return false;
    }
    card.SetLine(line, text);
    return true;
  }
  const std::optional<std::string> text = CardLineFromUtf8(field, problem);
  if (!text) return false;
  card.SetLine(line, *text);
  return true;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> CardLineFromUtf8(std::string_view field, std::string& problem) {
  std::string line;
  char32_t previous = 0;  // the last character taken, while an accent may still follow it
  size_t at = 0;
  while (at < field.size()) {
    // Printable ASCII is its own code page 437 code: a whole run is copied at once.
    if (const size_t run = LeadingPrintableAscii(field.substr(at)); run > 0) {
      line.append(field.data() + at, run);
      previous = static_cast<unsigned char>(field[at + run - 1]);
      at += run;
      continue;
    }
    const size_t start = at;
    const std::optional<char32_t> point = NextCodePoint(field, at);
    if (!point) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(field[start]));
      // The text just before the byte finds it; a field's first megabyte would not.
      const std::string before =
          line.size() > kLongestQuote
              ? "\xE2\x80\xA6" + Cp437TextToUtf8(line.substr(line.size() - kLongestQuote))
              : Cp437TextToUtf8(line);
      problem = "the text is not UTF-8 (byte " + std::string(byte) + " after \"" + before +
                "\"); save the file as UTF-8";
      return std::nullopt;
    }
    if (*point == '\r' || *point == '\n') {
      problem = "the text holds a line break, and a card line is a single line";
      return std::nullopt;
    }
    if (previous != 0) {
      if (auto composed = ComposedLetter(previous, *point)) {
        line.back() = static_cast<char>(*UnicodeToCp437(*composed));
        previous = 0;
        continue;
      }
    }
    const std::optional<uint8_t> code = Cp437CodeOfGlyph(*point);
    if (!code) {
      problem = "character " + std::to_string(line.size() + 1) + ", " + Shown(*point) +
                ", has no code in code page 437, the character set of the cards";
      return std::nullopt;
    }
    line += static_cast<char>(*code);
    previous = *point;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.size() > static_cast<size_t>(kLineLength)) {
    problem = "the text is " + std::to_string(line.size()) + " characters long, and a card line holds " +
              std::to_string(kLineLength);
    return std::nullopt;
  }
  return line;
}

CheckedCards CheckCardRows(CsvReader& reader, const std::function<void(const Card&)>& take) {
  CheckedCards out;
  ProblemList problems(out);
  reader.SkipPrefix(kByteOrderMark);

  // The header: one card line (or 0 for "record") per column.
  std::vector<int> lineOf;
  CsvRow headerRow;
  const CsvRow* header = reader.Next(headerRow) ? &headerRow : nullptr;
  bool named = false;
  if (header) {
    for (const std::string& field : header->fields) named = named || !TrimSpaces(field).empty();
  }
  if (!named && !(reader.fault() && reader.fault()->row == 1)) {
    problems.Add("row 1: the first row must name the columns (" + std::string(kColumnList) + ")");
    return out;
  }
  if (header) {
    std::unordered_set<int> seen;
    for (size_t k = 0; k < header->fields.size(); ++k) {
      const std::string_view name = TrimSpaces(header->fields[k]);
      const std::string column = RowName(1, header->line) + ", column " + std::to_string(k + 1) + ": ";
      const std::optional<int> line = CardLineOfColumn(name);
      if (name.empty()) {
        problems.Add(column + "the column has no name (the columns are " + std::string(kColumnList) + ")");
      } else if (!line) {
        problems.Add(column + "unknown column \"" + VisibleExcerpt(name) + "\" (the columns are " +
                     std::string(kColumnList) + ")");
      } else if (!seen.insert(*line).second) {
        problems.Add(column + "the column \"" + VisibleExcerpt(name) + "\" is named twice");
      }
      lineOf.push_back(line.value_or(0));
    }
  }
  // Field k of a row, named as its column is.
  auto columnName = [&](size_t k) {
    if (!header || k >= header->fields.size()) return "column " + std::to_string(k + 1);
    const std::string_view name = TrimSpaces(header->fields[k]);
    return name.empty() ? "column " + std::to_string(k + 1) : "column " + VisibleExcerpt(name);
  };
  if (problems.Any()) return out;

  CsvRow row;
  Card card;
  std::string problem;
  while (reader.Next(row)) {
    if (row.fields.size() == 1 && row.fields[0].empty()) continue;
    if (row.fields.size() != lineOf.size()) {
      const size_t k = std::min(row.fields.size(), lineOf.size());
      problems.Add(RowName(row.number, row.line) + ", " + columnName(k) + ": the row has " +
                   std::to_string(row.fields.size()) + (row.fields.size() == 1 ? " field" : " fields") +
                   " and the header " + std::to_string(lineOf.size()));
      continue;
    }
    card.Blank();
    bool good = true;
    for (size_t k = 0; k < row.fields.size(); ++k) {
      if (lineOf[k] == 0) continue;
      if (!TakeLine(card, lineOf[k], row.fields[k], problem)) {
        problems.Add(RowName(row.number, row.line) + ", " + columnName(k) + ": " + problem);
        good = false;
      }
    }
    // Every reader would take such a card for a deleted one and never show it again.
    if (good && card.IsDeleted()) {
      const size_t k = static_cast<size_t>(std::find(lineOf.begin(), lineOf.end(), 1) - lineOf.begin());
      problems.Add(RowName(row.number, row.line) + ", " + columnName(k) +
                   ": the line is \"Deleted\" alone, the mark of a deleted " +
                   "card, and such a card would never be found; add a word to it");
      good = false;
    }
    if (good && !problems.Any()) take(card);
  }
  if (reader.fault()) {
    const CsvFault& fault = *reader.fault();
    const size_t k = static_cast<size_t>(fault.field - 1);
    const std::string column = fault.row == 1 ? "column " + std::to_string(k + 1) : columnName(k);
    problems.Add(RowName(fault.row, fault.line) + ", " + column + ": " + fault.what);
  }
  return out;
}

CheckedCards CheckCards(std::string_view text, char separator) {
  std::vector<Card> cards;
  CsvReader reader(text, separator);
  CheckedCards out = CheckCardRows(reader, [&cards](const Card& card) { cards.push_back(card); });
  if (out.problemCount == 0) out.cards = std::move(cards);
  return out;
}

}  // namespace norvella
