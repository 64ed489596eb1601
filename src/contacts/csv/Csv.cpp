// The reader walks the text once, taking the bytes between separators, quotes and line
// ends in runs; those are ASCII, so UTF-8 text passes through untouched. Lines are counted as
// the text's 10 bytes, so that a fault can name the line a text editor shows as well as
// the row.
#include "contacts/csv/Csv.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/ByteRuns.h"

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

CsvReader::CsvReader(Source source, char separator, size_t pieceSize)
    : source_(std::move(source)), separator_(separator), buffer_(std::max<size_t>(pieceSize, 16)) {}

// The text is handed over in pieces of 1 MB, so that a whole text is read in the memory
// of one piece too.
CsvReader::CsvReader(std::string_view text, char separator)
    : CsvReader(
          [text](char* buffer, size_t size) mutable {
            const size_t piece = std::min(size, text.size());
            std::memcpy(buffer, text.data(), piece);
            text.remove_prefix(piece);
            return piece;
          },
          separator) {}

bool CsvReader::Has(size_t count) {
  while (end_ - at_ < count) {
    if (ended_) return false;
    // The unread bytes move to the front; the rest of the buffer takes the next piece.
    std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
    end_ -= at_;
    at_ = 0;
    const size_t got = source_(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) ended_ = true;
    end_ += got;
  }
  return true;
}

void CsvReader::SkipPrefix(std::string_view prefix) {
  if (Has(prefix.size()) && std::string_view(buffer_.data() + at_, prefix.size()) == prefix) {
    at_ += prefix.size();
  }
}

bool CsvReader::Fault(CsvRow& row, size_t fields, std::string what) {
  fault_ = CsvFault{row.number, row.line, static_cast<int64_t>(fields) + 1, std::move(what)};
  return false;
}

bool CsvReader::Next(CsvRow& row) {
  if (fault_ || !Has(1)) return false;
  row.number = ++rowNumber_;
  row.line = line_;
  size_t fields = 0;
  size_t rowBytes = 0;
  auto tooLong = [&] {
    return Fault(row, fields, "the row is longer than " + std::to_string(longestRow_) + " bytes");
  };
  auto fieldTooLong = [&] {
    Fault(row, fields, "the field is longer than " + std::to_string(longestField_) + " bytes");
    fault_->fieldTooLong = true;
    return false;
  };
  // A 13 ends the row when 10 or the end of the text follows it; any other stays in the field.
  auto rowEndAt13 = [&] { return !Has(2) || buffer_[at_ + 1] == '\n'; };
  for (;;) {
    if (row.fields.size() <= fields) row.fields.emplace_back();
    std::string& field = row.fields[fields];
    field.clear();
    if (Has(1) && buffer_[at_] == '"') {
      ++at_;
      for (;;) {
        if (!Has(1))
          return Fault(row, fields, "the text ends inside a quoted field (a closing quote is missing)");
        // Everything up to the next quote or line end belongs to the field as it is.
        const char* from = buffer_.data() + at_;
        const char* to = from + LeadingNoneOf({from, end_ - at_}, '"', '\n', '"', '\n');
        field.append(from, to);
        if ((rowBytes += static_cast<size_t>(to - from) + 1) > longestRow_) return tooLong();
        if (field.size() > longestField_) return fieldTooLong();
        at_ += static_cast<size_t>(to - from);
        if (at_ == end_) continue;
        if (buffer_[at_] == '\n') {
          ++line_;
          field += '\n';
          ++at_;
          continue;
        }
        if (Has(2) && buffer_[at_ + 1] == '"') {
          field += '"';
          at_ += 2;
          continue;
        }
        ++at_;
        break;
      }
    } else {
      for (;;) {
        const char* from = buffer_.data() + at_;
        const char* to = from + LeadingNoneOf({from, end_ - at_}, separator_, '\n', '"', '\r');
        field.append(from, to);
        if ((rowBytes += static_cast<size_t>(to - from) + 1) > longestRow_) return tooLong();
        if (field.size() > longestField_) return fieldTooLong();
        at_ += static_cast<size_t>(to - from);
        if (at_ == end_) {
          if (!Has(1)) break;
          continue;
        }
        const char c = buffer_[at_];
        if (c == separator_ || c == '\n') break;
        if (c == '"') {
          return Fault(row, fields,
                       "a quote inside a field that does not begin with a quote "
                       "(put the field between quotes and double the quotes inside it)");
        }
        if (rowEndAt13()) break;
        field += '\r';
        ++at_;
      }
    }
    ++fields;
    if (!Has(1)) break;
    if (buffer_[at_] == separator_) {
      ++at_;
      continue;
    }
    if (buffer_[at_] == '\r' && rowEndAt13()) ++at_;
    if (Has(1) && buffer_[at_] == '\n') {
      ++at_;
      ++line_;
      break;
    }
    if (!Has(1)) break;
    // Only a quoted field stops anywhere else: something follows its closing quote.
    return Fault(row, fields - 1,
                 separator_ == ',' ? "after a closing quote only a comma or the end of the line may follow"
                 : separator_ == ';'
                     ? "after a closing quote only a semicolon or the end of the line may follow"
                     : "after a closing quote only a tab or the end of the line may follow");
  }
  row.fields.resize(fields);
  return true;
}

CsvTable ReadCsv(std::string_view text, char separator) {
  CsvTable table;
  CsvReader reader(text, separator);
  CsvRow row;
  while (reader.Next(row)) table.rows.push_back(row);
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
