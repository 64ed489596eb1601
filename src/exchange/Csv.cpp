// The reader walks the text once, byte by byte; separators, quotes and line ends are ASCII,
// so UTF-8 text passes through untouched. Lines are counted as the text's 10 bytes, so
// that a fault can name the line a text editor shows as well as the row.
#include "exchange/Csv.h"

namespace norvella {

namespace {

bool NeedsQuotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view field) {
  if (!NeedsQuotes(field)) {
    out += field;
    return;
  }
  out += '"';
  for (size_t quote; (quote = field.find('"')) != std::string_view::npos; field.remove_prefix(quote + 1)) {
    out.append(field.data(), quote + 1);
    out += '"';
  }
  out += field;
  out += '"';
}

void AppendCsvRow(std::string& out, const std::vector<std::string_view>& fields) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out += ',';
    first = false;
    AppendCsvField(out, field);
  }
  out += "\r\n";
}

CsvReader::CsvReader(std::string_view text, char separator) : text_(text), separator_(separator) {}

bool CsvReader::Next(CsvRow& row) {
  const std::string_view text = text_;
  const char separator = separator_;
  const size_t size = text.size();
  size_t& at = at_;
  int64_t& line = line_;
  if (fault_ || at >= size) return false;
  row.fields.clear();
  row.number = ++rowNumber_;
  row.line = line;
  // The fault lies in the field after those already read.
  auto fault = [&](std::string what) {
    fault_ = CsvFault{row.number, row.line, static_cast<int64_t>(row.fields.size()) + 1, std::move(what)};
    return false;
  };
  for (;;) {
    std::string field;
    if (at < size && text[at] == '"') {
      ++at;
      for (;;) {
        if (at >= size) return fault("the text ends inside a quoted field (a closing quote is missing)");
        const char c = text[at];
        if (c == '"') {
          if (at + 1 < size && text[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        if (c == '\n') ++line;
        field += c;
        ++at;
      }
    } else {
      while (at < size && text[at] != separator && text[at] != '\n') {
        if (text[at] == '"') {
          return fault(
              "a quote inside a field that does not begin with a quote "
              "(put the field between quotes and double the quotes inside it)");
        }
        // A 13 that ends the row belongs to its line end; any other stays in the field.
        if (text[at] == '\r' && (at + 1 == size || text[at + 1] == '\n')) break;
        field += text[at];
        ++at;
      }
    }
    row.fields.push_back(std::move(field));
    if (at >= size) return true;
    if (text[at] == separator) {
      ++at;
      continue;
    }
    if (text[at] == '\r' && (at + 1 == size || text[at + 1] == '\n')) ++at;
    if (at < size && text[at] == '\n') {
      ++at;
      ++line;
      return true;
    }
    if (at >= size) return true;
    // Only a quoted field stops anywhere else: something follows its closing quote.
    row.fields.pop_back();
    return fault(separator == ',' ? "after a closing quote only a comma or the end of the line may follow"
                 : separator == ';'
                     ? "after a closing quote only a semicolon or the end of the line may follow"
                     : "after a closing quote only a tab or the end of the line may follow");
  }
}

CsvTable ReadCsv(std::string_view text, char separator) {
  CsvTable table;
  CsvReader reader(text, separator);
  CsvRow row;
  while (reader.Next(row)) table.rows.push_back(std::move(row));
  table.fault = reader.fault();
  return table;
}

char CsvSeparatorOf(std::string_view text) {
  int64_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n') break;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

}  // namespace norvella
