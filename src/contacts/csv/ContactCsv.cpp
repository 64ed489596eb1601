// Columns of one entry (a phone, an e-mail address, a postal address, a note line of
// Google's relations and events) are gathered by their group first, in the order their
// first column stands, and made into the entry once the row is read, since a label can
// stand before or after its value. Google puts several values of one entry into one
// field, separated by " ::: ", and marks the entry it prefers with "* " before its label.
#include "contacts/csv/ContactCsv.h"

#include <algorithm>
#include <cctype>

#include "base/Cp437.h"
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
  std::string group;
  Part kind = Part::kNothing;  // kPhone, kEmail, kUrl, kNoteLine, or kStreet for an address
  std::vector<std::string> types;
  std::string caption;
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

}  // namespace

Contact ContactFromRow(const std::vector<ColumnMeaning>& columns, const std::vector<std::string>& fields) {
  Contact contact;
  std::string department, year, month, day;
  std::vector<std::string> noteLines;
  std::vector<Entry> entries;
  auto entryOf = [&](const ColumnMeaning& column) -> Entry& {
    for (Entry& entry : entries) {
      if (entry.group == column.group) return entry;
    }
    Entry& entry = entries.emplace_back();
    entry.group = column.group;
    entry.types = column.types;
    entry.caption = column.caption;
    return entry;
  };
  auto set = [](std::string& part, const std::string& value) {
    if (part.empty()) part = value;
  };

  const size_t count = std::min(columns.size(), fields.size());
  for (size_t k = 0; k < count; ++k) {
    const ColumnMeaning& column = columns[k];
    const std::string value = std::string(TrimWhiteSpace(fields[k]));
    if (value.empty() || column.part == Part::kNothing) continue;
    if (!column.group.empty()) {
      Entry& entry = entryOf(column);
      if (column.part == Part::kLabel) {
        entry.label = value;
      } else if (IsAddressPart(column.part)) {
        entry.kind = Part::kStreet;
        ContactAddress& address = entry.address;
        switch (column.part) {
          case Part::kStreet:
            for (const std::string& line : Lines(value)) address.street.push_back(line);
            break;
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
            entry.formatted = fields[k];
            break;
        }
      } else {
        entry.kind = column.part;
        for (std::string& one : Values(value)) entry.values.push_back(std::move(one));
      }
      continue;
    }
    switch (column.part) {
      case Part::kFormattedName:
        set(contact.formattedName, value);
        break;
      case Part::kGiven:
        set(contact.given, value);
        break;
      case Part::kAdditional:
        set(contact.additional, value);
        break;
      case Part::kFamily:
        set(contact.family, value);
        break;
      case Part::kPrefix:
        set(contact.prefixes, value);
        break;
      case Part::kSuffix:
        set(contact.suffixes, value);
        break;
      case Part::kOrganisation:
        set(contact.organisation, value);
        break;
      case Part::kDepartment:
        set(department, value);
        break;
      case Part::kBirthday:
        if (!IsEmptyDate(value)) set(contact.birthday, value);
        break;
      case Part::kBirthYear:
        year = value;
        break;
      case Part::kBirthMonth:
        month = value;
        break;
      case Part::kBirthDay:
        day = value;
        break;
      case Part::kNote:
        set(contact.note, value);
        break;
      case Part::kNoteLine:
        for (const std::string& line : Lines(value)) noteLines.push_back(column.caption + ": " + line);
        break;
      default:
        break;
    }
  }

  if (contact.formattedName.empty()) {
    contact.formattedName = JoinedNonEmpty(
        {contact.prefixes, contact.given, contact.additional, contact.family, contact.suffixes}, " ");
  }
  if (!department.empty()) {
    contact.organisation =
        contact.organisation.empty() ? department : contact.organisation + ", " + department;
  }
  if (contact.birthday.empty() && !month.empty() && !day.empty()) {
    contact.birthday = (year.empty() ? "-" : year) + "-" + TwoDigits(month) + "-" + TwoDigits(day);
  }

  for (Entry& entry : entries) {
    const bool preferred = entry.label.starts_with("*");
    std::vector<std::string> types = entry.types;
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
        std::string caption =
            std::string(TrimWhiteSpace(entry.label.starts_with("*") ? entry.label.substr(1) : entry.label));
        if (caption.empty()) caption = entry.caption;
        for (const std::string& value : entry.values) noteLines.push_back(caption + ": " + value);
        break;
      }
      case Part::kStreet: {
        ContactAddress address = entry.address;
        const bool parts = !address.street.empty() || !address.locality.empty() || !address.region.empty() ||
                           !address.postcode.empty() || !address.country.empty();
        if (!parts) address.label = JoinedNonEmpty(Lines(entry.formatted), "\n");
        if (!parts && address.label.empty()) break;
        address.types = types;
        address.preferred = preferred;
        contact.addresses.push_back(std::move(address));
        break;
      }
      default:
        break;
    }
  }
  if (!noteLines.empty()) {
    contact.note = JoinedNonEmpty({contact.note, JoinedNonEmpty(noteLines, "\n")}, "\n");
  }
  return contact;
}

ContactRowCards CardsFromContactRows(std::string_view text, char separator, CsvLayout layout) {
  ContactRowCards out;
  auto problem = [&](std::string text) {
    if (out.problemCount++ < kShownProblems) out.problems.push_back(std::move(text));
  };
  CsvReader reader(text, separator);
  CsvRow row;
  std::vector<ColumnMeaning> columns;
  std::vector<std::string> names;
  if (reader.Next(row)) {
    names = row.fields;
    for (const std::string& name : row.fields)
      columns.push_back(ColumnOf(layout, name).value_or(ColumnMeaning{}));
  }
  while (reader.Next(row)) {
    std::string rowName = "row " + std::to_string(row.number);
    if (row.line != row.number) rowName += " (line " + std::to_string(row.line) + ")";
    const bool blank = std::all_of(row.fields.begin(), row.fields.end(), [](const std::string& field) {
      return std::string(TrimWhiteSpace(field)).empty();
    });
    if (blank) continue;
    // Fields past the header would be lost; a row may be shorter, as a spreadsheet
    // leaves off empty fields at its end.
    for (size_t k = columns.size(); k < row.fields.size(); ++k) {
      if (!std::string(TrimWhiteSpace(row.fields[k])).empty()) {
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
    const Contact contact = ContactFromRow(columns, row.fields);
    LaidOutCard laid = LayOutContact(contact);
    if (laid.card == Card()) {
      ++out.emptyRows;
      continue;
    }
    if (!laid.losses.empty()) {
      std::string name(laid.card.Line(1));
      while (!name.empty() && name.back() == ' ') name.pop_back();
      std::string line = rowName;
      if (!name.empty()) line += ", " + Cp437TextToUtf8(name);
      line += ": " + VisibleText(JoinedNonEmpty(laid.losses, "; "));
      out.losses.push_back(std::move(line));
    }
    out.cards.push_back(laid.card);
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
  if (out.problemCount > 0) out.cards.clear();
  return out;
}

}  // namespace norvella
