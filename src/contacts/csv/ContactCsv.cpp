// Columns of one entry (a phone, an e-mail address, a postal address, a note line of
// Google's relations and events) are gathered by their group first, in the order their
// first column stands, and made into the entry once the row is read, since a label can
// stand before or after its value. Google puts several values of one entry into one
// field, separated by " ::: ", and marks the entry it prefers with "* " before its label.
#include "contacts/csv/ContactCsv.h"

#include <algorithm>
#include <cctype>

#include "base/Cp437.h"
#include "base/TaskThreads.h"
#include "base/Text.h"
#include "base/VisibleText.h"
#include "contacts/ContactLayout.h"
#include "contacts/csv/CardImport.h"

namespace norvella {

namespace {

using Part = ContactPart;

// The values of a field: Google's " ::: " list, or the field itself.
std::vector<std::string> Values(const std::string& field) {
  std::vector<std::string> values;
  std::string_view rest = field;
  while (true) {
    const size_t at = rest.find(" ::: ");
    const std::string value = std::string(TrimWhiteSpace(rest.substr(0, at)));
    if (!value.empty()) values.push_back(value);
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 5);
  }
  return values;
}

// Lines of a field that may hold line breaks (a street, a formatted address).
std::vector<std::string> Lines(const std::string& field) {
  std::vector<std::string> lines;
  std::string_view rest = field;
  while (true) {
    const size_t at = rest.find('\n');
    const std::string line = std::string(TrimWhiteSpace(rest.substr(0, at)));
    if (!line.empty()) lines.push_back(line);
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  return lines;
}

// "* Work Fax" as types: {"work", "fax"}; a mobile is a "cell", as in the contact model.
std::vector<std::string> TypesOfLabel(std::string_view label) {
  std::vector<std::string> types;
  std::string word;
  auto flush = [&] {
    if (word == "mobile") word = "cell";
    if (!word.empty()) types.push_back(word);
    word.clear();
  };
  for (const char c : label) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      flush();
    }
  }
  flush();
  return types;
}

// Outlook writes an empty date as 0/0/00.
bool IsEmptyDate(std::string_view date) {
  return date.find_first_not_of("0/.- ") == std::string_view::npos;
}

std::string TwoDigits(const std::string& number) {
  return number.size() == 1 ? "0" + number : number;
}

struct Entry {
  const ColumnMeaning* first = nullptr;  // the group's first column, with its types and caption
  Part kind = Part::kNothing;            // kPhone, kEmail, kUrl, kNoteLine, or kStreet for an address
  std::string label;
  std::vector<std::string> values;
  ContactAddress address;
  std::string formatted;
};

bool IsAddressPart(Part part) {
  return part == Part::kStreet || part == Part::kPoBox || part == Part::kExtended ||
         part == Part::kLocality || part == Part::kRegion || part == Part::kPostcode ||
         part == Part::kCountry || part == Part::kFormattedAddress;
}

// What a row gives on the way to its contact: the parts a contact has once, the pieces
// that are joined once the row is read (department, birthday, note lines), the entries.
struct RowParts {
  Contact contact;
  std::string department, year, month, day;
  std::vector<std::string> noteLines;
  std::vector<Entry> entries;
};

// The entry of the column's group, begun by the group's first column.
Entry& EntryOf(std::vector<Entry>& entries, const ColumnMeaning& column) {
  for (Entry& entry : entries) {
    if (entry.first->group == column.group) return entry;
  }
  Entry& entry = entries.emplace_back();
  entry.first = &column;
  return entry;
}

// A part a contact has once takes the first column that gives it.
void SetOnce(std::string& part, const std::string& value) {
  if (part.empty()) part = value;
}

// One column of an address; `field` as it stands in the row, for a formatted address
// whose lines are split only once the row is read.
void AddAddressPart(Entry& entry, Part part, const std::string& value, const std::string& field) {
  entry.kind = Part::kStreet;
  ContactAddress& address = entry.address;
  switch (part) {
    case Part::kStreet:
    case Part::kExtended:
      for (const std::string& line : Lines(value)) address.street.push_back(line);
      break;
    case Part::kPoBox: {
      const std::vector<std::string> words = TypesOfLabel(value);
      const bool named = std::find(words.begin(), words.end(), "box") != words.end();
      address.street.push_back(named ? value : "PO Box " + value);
      break;
    }
    case Part::kLocality:
      address.locality = value;
      break;
    case Part::kRegion:
      address.region = value;
      break;
    case Part::kPostcode:
      address.postcode = value;
      break;
    case Part::kCountry:
      address.country = value;
      break;
    default:
      entry.formatted = field;
      break;
  }
}

// One column of an entry: its label, a part of its address, or its values.
void AddToEntry(Entry& entry, Part part, const std::string& value, const std::string& field) {
  if (part == Part::kLabel) {
    entry.label = value;
  } else if (IsAddressPart(part)) {
    AddAddressPart(entry, part, value, field);
  } else {
    entry.kind = part;
    for (std::string& one : Values(value)) entry.values.push_back(std::move(one));
  }
}

// One column of a part the contact has once, or of a piece joined later.
void AddSinglePart(RowParts& row, const ColumnMeaning& column, const std::string& value) {
  Contact& contact = row.contact;
  switch (column.part) {
    case Part::kFormattedName:
      SetOnce(contact.formattedName, value);
      break;
    case Part::kGiven:
      SetOnce(contact.given, value);
      break;
    case Part::kAdditional:
      SetOnce(contact.additional, value);
      break;
    case Part::kFamily:
      SetOnce(contact.family, value);
      break;
    case Part::kPrefix:
      SetOnce(contact.prefixes, value);
      break;
    case Part::kSuffix:
      SetOnce(contact.suffixes, value);
      break;
    case Part::kOrganisation:
      SetOnce(contact.organisation, value);
      break;
    case Part::kDepartment:
      SetOnce(row.department, value);
      break;
    case Part::kBirthday:
      if (!IsEmptyDate(value)) SetOnce(contact.birthday, value);
      break;
    case Part::kAnniversary:
      if (!IsEmptyDate(value)) SetOnce(contact.anniversary, value);
      break;
    case Part::kBirthYear:
      row.year = value;
      break;
    case Part::kBirthMonth:
      row.month = value;
      break;
    case Part::kBirthDay:
      row.day = value;
      break;
    case Part::kNote:
      SetOnce(contact.note, value);
      break;
    case Part::kNoteLine:
      for (const std::string& line : Lines(value)) row.noteLines.push_back(column.caption + ": " + line);
      break;
    default:
      break;
  }
}

// The name from its parts when no column gave it whole, the department after the
// organisation, the birthday from its year, month and day when no column gave it whole.
void JoinPieces(RowParts& row) {
  Contact& contact = row.contact;
  if (contact.formattedName.empty()) {
    contact.formattedName = JoinedNonEmpty(
        {contact.prefixes, contact.given, contact.additional, contact.family, contact.suffixes}, " ");
  }
  if (!row.department.empty()) {
    contact.organisation =
        contact.organisation.empty() ? row.department : contact.organisation + ", " + row.department;
  }
  if (contact.birthday.empty() && !row.month.empty() && !row.day.empty()) {
    contact.birthday =
        (row.year.empty() ? "-" : row.year) + "-" + TwoDigits(row.month) + "-" + TwoDigits(row.day);
  }
}

// An address entry as the contact's address, unless it holds nothing.
void AddAddress(Contact& contact, const Entry& entry, const std::vector<std::string>& types, bool preferred) {
  ContactAddress address = entry.address;
  const bool parts = !address.street.empty() || !address.locality.empty() || !address.region.empty() ||
                     !address.postcode.empty() || !address.country.empty();
  if (!parts) address.label = JoinedNonEmpty(Lines(entry.formatted), "\n");
  if (!parts && address.label.empty()) return;
  address.types = types;
  address.preferred = preferred;
  contact.addresses.push_back(std::move(address));
}

// A finished entry added to the contact as its kind says, the types of its label after
// those of its columns; a preferred phone or e-mail address goes first.
void AddEntry(RowParts& row, const Entry& entry) {
  Contact& contact = row.contact;
  const bool preferred = entry.label.starts_with("*");
  std::vector<std::string> types = entry.first->types;
  if (entry.kind != Part::kNoteLine) {
    for (std::string& type : TypesOfLabel(entry.label)) types.push_back(std::move(type));
  }
  switch (entry.kind) {
    case Part::kPhone:
      for (const std::string& number : entry.values) {
        contact.phones.insert(preferred ? contact.phones.begin() : contact.phones.end(),
                              ContactPhone{.types = types, .number = number});
      }
      break;
    case Part::kEmail:
      for (const std::string& email : entry.values) {
        contact.emails.insert(preferred ? contact.emails.begin() : contact.emails.end(), email);
      }
      break;
    case Part::kUrl:
      for (const std::string& url : entry.values) contact.urls.push_back(url);
      break;
    case Part::kNoteLine: {
      std::string caption = std::string(TrimWhiteSpace(preferred ? entry.label.substr(1) : entry.label));
      if (caption.empty()) caption = entry.first->caption;
      for (const std::string& value : entry.values) row.noteLines.push_back(caption + ": " + value);
      break;
    }
    case Part::kStreet:
      AddAddress(contact, entry, types, preferred);
      break;
    default:
      break;
  }
}

// A row read and checked, waiting for its card; the card and the line telling what it
// lost are made by a worker.
struct PendingRow {
  std::string name;  // "row 3", or "row 3 (line 4)"
  std::vector<std::string> fields;
  Card card;
  bool empty = false;  // the row held nothing a card shows
  std::string lossLine;
  bool lostText = false;
  std::vector<std::string> nearest;
};

struct RowBatch {
  std::vector<PendingRow> rows;  // the first `used` are this batch's; the rest keep their storage
  size_t used = 0;
};

// Rows read while the batch before is laid out; a few hundred per worker keep the
// workers' start-up small beside their work and the memory of two batches small.
constexpr size_t kWorkers = 4;
constexpr size_t kBatchRows = kWorkers * 512;

}  // namespace

Contact ContactFromRow(const std::vector<ColumnMeaning>& columns, const std::vector<std::string>& fields) {
  RowParts row;
  const size_t count = std::min(columns.size(), fields.size());
  for (size_t k = 0; k < count; ++k) {
    const ColumnMeaning& column = columns[k];
    const std::string_view trimmed = TrimWhiteSpace(fields[k]);
    if (trimmed.empty() || column.part == Part::kNothing) continue;
    const std::string value(trimmed);
    if (column.group.empty()) {
      AddSinglePart(row, column, value);
    } else {
      AddToEntry(EntryOf(row.entries, column), column.part, value, fields[k]);
    }
  }
  JoinPieces(row);
  for (const Entry& entry : row.entries) AddEntry(row, entry);
  // The note lines of single columns and of entries follow the note itself.
  if (!row.noteLines.empty()) {
    row.contact.note = JoinedNonEmpty({row.contact.note, JoinedNonEmpty(row.noteLines, "\n")}, "\n");
  }
  return std::move(row.contact);
}

namespace {

// The card of a pending row, and what it lost in a line naming the row and the card.
void LayOutRow(const std::vector<ColumnMeaning>& columns, PendingRow& pending) {
  const LaidOutCard laid = LayOutContact(ContactFromRow(columns, pending.fields));
  pending.card = laid.card;
  pending.empty = laid.card == Card();
  pending.lossLine.clear();
  pending.lostText = laid.lostText;
  pending.nearest = laid.nearest;
  if (pending.empty || laid.losses.empty()) return;
  std::string name(laid.card.Line(1));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  pending.lossLine = pending.name;
  if (!name.empty()) pending.lossLine += ", " + Cp437TextToUtf8(name);
  pending.lossLine += ": " + VisibleText(JoinedNonEmpty(laid.losses, "; "));
}

}  // namespace

ContactRowCards CheckContactRows(CsvReader& reader, CsvLayout layout, Strictness strictness,
                                 const std::function<void(const Card&)>& take) {
  ContactRowCards out;
  auto problem = [&](std::string text) {
    if (out.problemCount++ < kShownProblems) out.problems.push_back(std::move(text));
  };
  CsvRow row;
  std::vector<ColumnMeaning> columns;
  std::vector<std::string> names;
  if (reader.Next(row)) {
    names = row.fields;
    columns = HeaderMeanings(layout, names);
    for (const ColumnMeaning& column : columns) {
      if (column.unknown) out.unknownColumns.push_back(column.caption);
    }
  }
  // Rows are read and checked here in order; their contacts and cards are made by the
  // workers a batch at a time while the next batch is read, and taken in row order.
  RowBatch batches[2];
  // Declared after the batches, so ended before them; where no thread can be had the
  // rows are laid out as they are handed.
  TaskThreads workers(kWorkers, kWorkers);
  auto finish = [&](RowBatch& batch) {
    workers.Finish();
    for (size_t k = 0; k < batch.used; ++k) {
      PendingRow& pending = batch.rows[k];
      if (pending.empty) {
        ++out.emptyRows;
        continue;
      }
      if (!pending.lossLine.empty()) {
        if (RefusesCard(strictness, pending.lostText, !pending.nearest.empty()))
          out.refusals.push_back(pending.lossLine);
        out.losses.push_back(std::move(pending.lossLine));
        out.tally.Count(pending.lostText, pending.nearest);
      }
      if (out.problemCount == 0 && out.refusals.empty()) take(pending.card);
    }
    batch.used = 0;
  };
  for (int current = 0;; current = 1 - current) {
    RowBatch& batch = batches[current];
    bool more = true;
    while (batch.used < kBatchRows && (more = reader.Next(row))) {
      std::string rowName = "row " + std::to_string(row.number);
      if (row.line != row.number) rowName += " (line " + std::to_string(row.line) + ")";
      const bool blank = std::all_of(row.fields.begin(), row.fields.end(),
                                     [](const std::string& field) { return TrimWhiteSpace(field).empty(); });
      if (blank) continue;
      // Fields past the header would be lost; a row may be shorter, as a spreadsheet
      // leaves off empty fields at its end.
      for (size_t k = columns.size(); k < row.fields.size(); ++k) {
        if (!TrimWhiteSpace(row.fields[k]).empty()) {
          problem(rowName + ", column " + std::to_string(k + 1) + ": the row has " +
                  std::to_string(row.fields.size()) + " fields and the header " +
                  std::to_string(columns.size()));
          break;
        }
      }
      if (row.fields.size() < columns.size()) {
        if (out.shortRowCount++ < kShownProblems) {
          out.shortRows.push_back(rowName + " has " + std::to_string(row.fields.size()) +
                                  (row.fields.size() == 1 ? " field" : " fields") + " and the header " +
                                  std::to_string(columns.size()) + "; the missing fields are taken as empty");
        }
      }
      if (batch.rows.size() == batch.used) batch.rows.emplace_back();
      PendingRow& pending = batch.rows[batch.used++];
      pending.name = std::move(rowName);
      // The reader refills the fields of the row taken before, keeping their storage.
      std::swap(pending.fields, row.fields);
    }
    finish(batches[1 - current]);
    const size_t slice = (batch.used + kWorkers - 1) / kWorkers;
    for (size_t first = 0; first < batch.used; first += slice) {
      const size_t last = std::min(batch.used, first + slice);
      workers.Hand([&columns, &batch, first, last] {
        for (size_t k = first; k < last; ++k) LayOutRow(columns, batch.rows[k]);
      });
    }
    if (!more) {
      finish(batch);
      break;
    }
  }
  if (reader.fault()) {
    const CsvFault& fault = *reader.fault();
    std::string name = "row " + std::to_string(fault.row);
    if (fault.line != fault.row) name += " (line " + std::to_string(fault.line) + ")";
    std::string column = "column " + std::to_string(fault.field);
    // A field too long to read is named by its header too, as no text of it is shown.
    if (fault.fieldTooLong && fault.row > 1 && static_cast<size_t>(fault.field) <= names.size()) {
      column += " (" + VisibleExcerpt(TrimWhiteSpace(names[static_cast<size_t>(fault.field) - 1])) + ")";
    }
    problem(name + ", " + column + ": " + fault.what);
  }
  return out;
}

}  // namespace norvella
