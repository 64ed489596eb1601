// A header that names any of our own columns is our layout, checked as it always was,
// so that its messages keep naming our columns; every other header must be one that a
// contact layout knows whole, or the import stops at its first unknown column.
#include "contacts/csv/CsvImport.h"

#include "base/Text.h"
#include "base/VisibleText.h"
#include "contacts/csv/CardColumns.h"
#include "contacts/csv/ContactCsv.h"
#include "contacts/csv/Csv.h"
#include "contacts/csv/CsvEncoding.h"

namespace norvella {

namespace {

// Stops at the first name that CardLineOfColumn knows. Otherwise `named` decides: "Foo,Bar" gives
// false, and ",," gives true. A false result therefore means that at least one name is not blank,
// and CheckCsvFile counts on this when it indexes `names`.
bool IsOwnHeader(const std::vector<std::string>& names) {
  bool named = false;
  for (const std::string& name : names) {
    if (CardLineOfColumn(TrimSpaces(name))) return true;
    named = named || !TrimSpaces(name).empty();
  }
  return !named;  // an empty header gets our layout's message
}

// The count keeps rising after kShownProblems texts are kept, so problemCount, not the size of
// `problems`, tells how many there were.
void AddProblem(CheckedCards& checked, std::string text) {
  if (checked.problemCount++ < kShownProblems) checked.problems.push_back(std::move(text));
}

}  // namespace

bool IsOwnCsvInUtf8(std::string_view head, bool whole, char& separator) {
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return false;
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  const size_t lineEnd = head.find('\n');
  // With `whole` and no line end, lineEnd stays npos and the substr below takes all of the head,
  // so a text of one header row is still judged. `separator` is not written on the returns up to
  // here.
  if (lineEnd == std::string_view::npos && !whole) return false;
  separator = CsvSeparatorOf(head);
  const CsvTable header = ReadCsv(head.substr(0, lineEnd), separator);
  // A first row whose quotes run past its first line end is left to the whole check.
  if (header.fault) return false;
  return IsOwnHeader(header.rows.empty() ? std::vector<std::string>{} : header.rows[0].fields);
}

CsvCards CheckCsvFile(std::string bytes, Strictness strictness) {
  CsvCards out;
  std::string problem;
  const std::optional<std::string> decoded = CsvTextAsUtf8(std::move(bytes), problem);
  if (!decoded) {
    AddProblem(out.checked, problem);
    return out;
  }
  const std::string_view text = *decoded;
  const char separator = CsvSeparatorOf(text);
  const CsvTable header = ReadCsv(text.substr(0, text.find('\n')), separator);
  const std::vector<std::string> names =
      header.rows.empty() ? std::vector<std::string>{} : header.rows[0].fields;
  if (IsOwnHeader(names)) {
    out.checked = CheckCards(text, separator);
    return out;
  }

  const RecognisedHeader recognised = RecogniseHeader(names);
  if (!recognised.layout) {
    const size_t k = recognised.firstUnknown;
    AddProblem(out.checked, "row 1, column " + std::to_string(k + 1) + ": unknown column \"" +
                                VisibleExcerpt(TrimSpaces(names[k])) +
                                "\"; import knows the header rows of its own CSV (record, front1 to front8 "
                                "and back1 to back8) and of the contact exports of " +
                                CsvLayoutNames());
    return out;
  }
  const std::optional<std::string> converted = Utf8FromWindows1252(text);
  std::vector<Card> cards;
  CsvReader reader(converted ? *converted : text, separator);
  out = CheckContactCsv(reader, *recognised.layout, strictness,
                        [&cards](const Card& card) { cards.push_back(card); });
  out.fromWindows1252 = converted.has_value();
  if (out.checked.problemCount == 0) out.checked.cards = std::move(cards);
  return out;
}

std::optional<CsvLayout> ContactLayoutOfHead(std::string_view head, bool whole, char& separator) {
  if (IsUtf16Text(head)) return std::nullopt;
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  const size_t lineEnd = head.find('\n');
  if (lineEnd == std::string_view::npos && !whole) return std::nullopt;
  separator = CsvSeparatorOf(head);
  const CsvTable header = ReadCsv(head.substr(0, lineEnd), separator);
  const std::vector<std::string> names =
      header.rows.empty() ? std::vector<std::string>{} : header.rows[0].fields;
  // Asked before RecogniseHeader, in the same order as CheckCsvFile, so that both give one answer
  // for the same header.
  if (IsOwnHeader(names)) return std::nullopt;
  return RecogniseHeader(names).layout;
}

CsvCards CheckContactCsv(CsvReader& reader, CsvLayout layout, Strictness strictness,
                         const std::function<void(const Card&)>& take) {
  CsvCards out;
  out.layout = layout;
  ContactRowCards contacts = CheckContactRows(reader, layout, strictness, take);
  out.unknownColumns = std::move(contacts.unknownColumns);
  out.checked.problems = std::move(contacts.problems);
  out.checked.problemCount = contacts.problemCount;
  out.emptyRows = contacts.emptyRows;
  out.shortRows = std::move(contacts.shortRows);
  out.shortRowCount = contacts.shortRowCount;
  for (const std::string& loss : contacts.refusals) AddProblem(out.checked, loss);
  if (out.checked.problemCount > 0) return out;
  out.losses = std::move(contacts.losses);
  out.tally = contacts.tally;
  return out;
}

}  // namespace norvella
