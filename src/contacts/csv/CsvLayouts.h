// The CSV layouts of other programs' contact exports that import knows, told apart by
// their header rows: Google Contacts (the current export and the older one), Outlook
// (the desktop program and the web) and Thunderbird. Each column name means one part of
// a contact, belongs to one of its phones, e-mail or postal addresses, or is known and
// holds nothing for a card (a photo's address, group labels, phonetic spellings).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvella {

enum class CsvLayout { kGoogle, kOutlook, kThunderbird };

// "Google Contacts", "Outlook", "Thunderbird".
const char* CsvLayoutName(CsvLayout layout);

// The layouts, for a message: "Google Contacts, Outlook and Thunderbird".
std::string CsvLayoutNames();

enum class ContactPart {
  kNothing,  // known, and nothing of it goes onto a card
  kFormattedName,
  kGiven,
  kAdditional,
  kFamily,
  kPrefix,
  kSuffix,
  kOrganisation,
  kDepartment,
  kBirthday,
  kAnniversary,
  kBirthYear,
  kBirthMonth,
  kBirthDay,
  kNote,
  kNoteLine,  // a line of the note, "caption: value"
  kEmail,
  kPhone,
  kUrl,
  kLabel,  // the label of a numbered entry: its types, or the caption of its note line
  kStreet,
  kPoBox,
  kExtended,
  kLocality,
  kRegion,
  kPostcode,
  kCountry,
  kFormattedAddress,
};

struct ColumnMeaning {
  ContactPart part = ContactPart::kNothing;
  // The entry the column belongs to ("Phone 1", "Business" for Outlook's business
  // address); columns of one entry share it. Empty for parts a contact has once.
  std::string group;
  std::vector<std::string> types;  // lower-case, as the contact model has them: "work", "cell", "fax"
  std::string caption;             // for a note line: "Nickname", "Job title"
  bool unknown = false;            // a column the layout does not know: a note line under its name
};

// What the column means in the layout; nothing when the layout has no such column.
// Names are compared without regard to case and to spaces around them.
std::optional<ColumnMeaning> ColumnOf(CsvLayout layout, std::string_view name);

// What each column of a header means in the layout, its names in English or in one of
// the languages the programs ship (the language whose names the header holds most of). A
// name a language gives twice (French Thunderbird's "Ville" for the home and the work
// town) means its first column, then its second. A named column the layout does not
// know is a note line under its own name, marked unknown; one without a name is nothing.
std::vector<ColumnMeaning> HeaderMeanings(CsvLayout layout, const std::vector<std::string>& names);

struct RecognisedHeader {
  std::optional<CsvLayout> layout;  // the layout that knows the header
  size_t firstUnknown = 0;          // else: the first column the closest layout does not know
};

// The layout that knows every column of the header (columns without a name are allowed:
// Thunderbird ends its rows with a separator); where several know them all, the one
// first in the order above. Else the one that knows the most of them, when it knows at
// least two and more than it does not know: the rest go onto the cards under their names.
RecognisedHeader RecogniseHeader(const std::vector<std::string>& names);

}  // namespace norvella
