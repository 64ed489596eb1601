// The column tables, one per layout, as each program writes its header in English.
// Google numbers its repeated entries ("Phone 2 - Value", "Address 1 - City") and its
// older export says "Type" where the current one says "Label"; Outlook numbers only its
// e-mail addresses ("E-mail 2 Address") and names phones and addresses by their kind.
#include "contacts/csv/CsvLayouts.h"

#include <algorithm>
#include <cctype>

#include "base/Text.h"

namespace norvella {

namespace {

using Part = ContactPart;

// One known column and what its field becomes. Columns that fill one entry share a `group`, as the
// street and city of one address do; the defaults let a plain column such as "Notes" give only its
// name and part.
struct Column {
  const char* name;
  Part part;
  const char* group = "";
  std::vector<std::string> types = {};
  const char* caption = "";
};

// Applied both to the header's names and to the tables' names, so " first NAME " matches "First
// Name". Comparing a folded name with an unfolded one would miss.
std::string Folded(std::string_view name) {
  return AsciiLower(TrimSpaces(name));
}

// Both exports share one list, so a header may mix their names and still be known whole. A column
// marked kNothing is listed on purpose: without its entry the header would hold an unknown column
// and the layout would not be recognised. The list is built on the first call and handed out by
// reference afterwards.
const std::vector<Column>& GoogleColumns() {
  static const std::vector<Column> columns = {
      // The current export.
      {"First Name", Part::kGiven},
      {"Middle Name", Part::kAdditional},
      {"Last Name", Part::kFamily},
      {"Phonetic First Name", Part::kNothing},
      {"Phonetic Middle Name", Part::kNothing},
      {"Phonetic Last Name", Part::kNothing},
      {"Name Prefix", Part::kPrefix},
      {"Name Suffix", Part::kSuffix},
      {"Nickname", Part::kNoteLine, "", {}, "Nickname"},
      {"File As", Part::kNothing},
      {"Organization Name", Part::kOrganisation},
      {"Organization Title", Part::kNoteLine, "", {}, "Job title"},
      {"Organization Department", Part::kDepartment},
      {"Organization Phonetic Name", Part::kNothing},
      {"Birthday", Part::kBirthday},
      {"Notes", Part::kNote},
      {"Photo", Part::kNothing},
      {"Labels", Part::kNothing},
      // The older export.
      {"Name", Part::kFormattedName},
      {"Given Name", Part::kGiven},
      {"Additional Name", Part::kAdditional},
      {"Family Name", Part::kFamily},
      {"Yomi Name", Part::kNothing},
      {"Given Name Yomi", Part::kNothing},
      {"Additional Name Yomi", Part::kNothing},
      {"Family Name Yomi", Part::kNothing},
      {"Initials", Part::kNothing},
      {"Short Name", Part::kNoteLine, "", {}, "Short name"},
      {"Maiden Name", Part::kNoteLine, "", {}, "Maiden name"},
      {"Gender", Part::kNothing},
      {"Location", Part::kNoteLine, "", {}, "Location"},
      {"Billing Information", Part::kNoteLine, "", {}, "Billing"},
      {"Directory Server", Part::kNothing},
      {"Mileage", Part::kNoteLine, "", {}, "Mileage"},
      {"Occupation", Part::kNoteLine, "", {}, "Occupation"},
      {"Hobby", Part::kNoteLine, "", {}, "Hobby"},
      {"Sensitivity", Part::kNothing},
      {"Priority", Part::kNothing},
      {"Subject", Part::kNoteLine, "", {}, "Subject"},
      {"Language", Part::kNoteLine, "", {}, "Language"},
      {"Group Membership", Part::kNothing},
  };
  return columns;
}

// A numbered Google column, "Kind N - Field", or nothing when the name is not one.
std::optional<ColumnMeaning> GoogleNumbered(std::string_view folded) {
  // The name arrives folded, so the literals below are in lower case. "phone 2 - value" splits
  // into head "phone 2" and field "value", and the head then into kind "phone" and number "2".
  const size_t dash = folded.find(" - ");
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view head = folded.substr(0, dash);
  const std::string_view field = folded.substr(dash + 3);
  // The last space is the one wanted, because a kind may hold spaces itself: "custom field 1"
  // gives the kind "custom field" and the number "1".
  const size_t space = head.rfind(' ');
  // "phone - value" has no space in its head and is refused here. A head that ends in a space is
  // refused too, since all_of below is true for an empty number and would let it through.
  if (space == std::string_view::npos || space + 1 == head.size()) return std::nullopt;
  const std::string_view number = head.substr(space + 1);
  // Without this test "custom field - value" would be read as the kind "custom" with the number
  // "field".
  if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::string kind(head.substr(0, space));
  // The group keeps the number, so "phone 2 - label" and "phone 2 - value" meet in the group
  // "phone 2", apart from those of "phone 3".
  const std::string group(head);
  const bool label = field == "label" || field == "type";
  struct Kind {
    const char* kind;
    Part value;
    const char* caption;
  };
  // The part and caption belong to the kind's value column. An "external id" value is known but
  // maps to kNothing, so it does not stop the header from being recognised.
  static const Kind kKinds[] = {
      {"e-mail", Part::kEmail, ""},        {"phone", Part::kPhone, ""},
      {"website", Part::kUrl, ""},         {"relation", Part::kNoteLine, "Relation"},
      {"event", Part::kNoteLine, "Event"}, {"custom field", Part::kNoteLine, "Custom"},
      {"im", Part::kNoteLine, "IM"},       {"jot", Part::kNoteLine, "Jot"},
      {"external id", Part::kNothing, ""},
  };
  for (const Kind& k : kKinds) {
    if (kind != k.kind) continue;
    // The label column gets the same group and caption as its value column, but kLabel as its part
    // whatever the kind.
    if (label) return ColumnMeaning{Part::kLabel, group, {}, k.caption};
    if (field == "value") return ColumnMeaning{k.value, group, {}, k.caption};
    // The service of an "im" entry is accepted and dropped; the same field under any other kind is
    // unknown.
    if (kind == "im" && field == "service") return ColumnMeaning{Part::kNothing, group, {}, ""};
    // A matched kind with a field not handled above ends the search, as "phone 1 - colour" does.
    // ColumnOf then tries the plain table, where no name holds " - ", so the column counts as
    // unknown.
    return std::nullopt;
  }
  // Addresses stand apart from kKinds because each of their fields has its own part. The parts of
  // one address are tied by the group, such as "address 1", which its label shares.
  if (kind == "address") {
    static const std::pair<const char*, Part> kFields[] = {
        {"formatted", Part::kFormattedAddress},
        {"street", Part::kStreet},
        {"city", Part::kLocality},
        {"po box", Part::kPoBox},
        {"region", Part::kRegion},
        {"postal code", Part::kPostcode},
        {"country", Part::kCountry},
        {"extended address", Part::kExtended},
    };
    if (label) return ColumnMeaning{Part::kLabel, group, {}, ""};
    for (const auto& [name, part] : kFields) {
      if (field == name) return ColumnMeaning{part, group, {}, ""};
    }
    return std::nullopt;
  }
  // Organisation columns carry no group, so their fields are not tied together by number as those
  // of a phone or an address are. Only the name looks at the number; a title or department is
  // treated alike for each organisation.
  if (kind == "organization") {
    // The older export numbers organisations; the first one is the contact's.
    if (field == "name")
      return ColumnMeaning{number == "1" ? Part::kOrganisation : Part::kNoteLine, "", {}, "Organization"};
    if (field == "title") return ColumnMeaning{Part::kNoteLine, "", {}, "Job title"};
    if (field == "department") return ColumnMeaning{Part::kDepartment, "", {}, ""};
    if (field == "job description") return ColumnMeaning{Part::kNoteLine, "", {}, "Job"};
    if (field == "location") return ColumnMeaning{Part::kNoteLine, "", {}, "Office"};
    if (label || field == "yomi name" || field == "symbol" || field == "phonetic name") {
      return ColumnMeaning{Part::kNothing, "", {}, ""};
    }
  }
  // Reached by a kind that is in none of the branches, and by an organisation field that none of
  // the tests above names.
  return std::nullopt;
}

// The three street columns of an address share one part and one group, so all of them belong to
// the same address. Each phone has a group of its own, because "Business Phone" and "Business
// Phone 2" have the same types and could not be told apart by those. "Country/Region" and
// "Country" are both listed, so a header may use either. The "other" columns of an address give no
// type.
const std::vector<Column>& OutlookColumns() {
  static const std::vector<Column> columns = {
      {"Title", Part::kPrefix},
      {"First Name", Part::kGiven},
      {"Middle Name", Part::kAdditional},
      {"Last Name", Part::kFamily},
      {"Suffix", Part::kSuffix},
      {"Nickname", Part::kNoteLine, "", {}, "Nickname"},
      {"Given Yomi", Part::kNothing},
      {"Surname Yomi", Part::kNothing},
      {"Company", Part::kOrganisation},
      {"Company Yomi", Part::kNothing},
      {"Department", Part::kDepartment},
      {"Job Title", Part::kNoteLine, "", {}, "Job title"},
      {"Business Street", Part::kStreet, "business", {"work"}},
      {"Business Street 2", Part::kStreet, "business", {"work"}},
      {"Business Street 3", Part::kStreet, "business", {"work"}},
      {"Business Address PO Box", Part::kPoBox, "business", {"work"}},
      {"Business City", Part::kLocality, "business", {"work"}},
      {"Business State", Part::kRegion, "business", {"work"}},
      {"Business Postal Code", Part::kPostcode, "business", {"work"}},
      {"Business Country/Region", Part::kCountry, "business", {"work"}},
      {"Business Country", Part::kCountry, "business", {"work"}},
      {"Home Street", Part::kStreet, "home", {"home"}},
      {"Home Street 2", Part::kStreet, "home", {"home"}},
      {"Home Street 3", Part::kStreet, "home", {"home"}},
      {"Home Address PO Box", Part::kPoBox, "home", {"home"}},
      {"Home City", Part::kLocality, "home", {"home"}},
      {"Home State", Part::kRegion, "home", {"home"}},
      {"Home Postal Code", Part::kPostcode, "home", {"home"}},
      {"Home Country/Region", Part::kCountry, "home", {"home"}},
      {"Home Country", Part::kCountry, "home", {"home"}},
      {"Other Street", Part::kStreet, "other"},
      {"Other Street 2", Part::kStreet, "other"},
      {"Other Street 3", Part::kStreet, "other"},
      {"Other Address PO Box", Part::kPoBox, "other"},
      {"Other City", Part::kLocality, "other"},
      {"Other State", Part::kRegion, "other"},
      {"Other Postal Code", Part::kPostcode, "other"},
      {"Other Country/Region", Part::kCountry, "other"},
      {"Other Country", Part::kCountry, "other"},
      {"Assistant's Phone", Part::kPhone, "assistant's phone", {"work", "voice"}},
      {"Business Fax", Part::kPhone, "business fax", {"work", "fax"}},
      {"Business Phone", Part::kPhone, "business phone", {"work", "voice"}},
      {"Business Phone 2", Part::kPhone, "business phone 2", {"work", "voice"}},
      {"Callback", Part::kPhone, "callback", {"voice"}},
      {"Car Phone", Part::kPhone, "car phone", {"cell"}},
      {"Company Main Phone", Part::kPhone, "company main phone", {"work", "voice"}},
      {"Home Fax", Part::kPhone, "home fax", {"home", "fax"}},
      {"Home Phone", Part::kPhone, "home phone", {"home", "voice"}},
      {"Home Phone 2", Part::kPhone, "home phone 2", {"home", "voice"}},
      {"ISDN", Part::kPhone, "isdn", {"isdn"}},
      {"Mobile Phone", Part::kPhone, "mobile phone", {"cell"}},
      {"Other Fax", Part::kPhone, "other fax", {"fax"}},
      {"Other Phone", Part::kPhone, "other phone", {"voice"}},
      {"Pager", Part::kPhone, "pager", {"pager"}},
      {"Primary Phone", Part::kPhone, "primary phone", {"voice"}},
      {"Radio Phone", Part::kPhone, "radio phone", {"voice"}},
      {"TTY/TDD Phone", Part::kPhone, "tty/tdd phone", {"textphone"}},
      {"Telex", Part::kPhone, "telex", {"voice"}},
      {"E-mail Address", Part::kEmail, "e-mail 1"},
      {"E-mail Type", Part::kNothing},
      {"E-mail Display Name", Part::kNothing},
      {"E-mail 2 Address", Part::kEmail, "e-mail 2"},
      {"E-mail 2 Type", Part::kNothing},
      {"E-mail 2 Display Name", Part::kNothing},
      {"E-mail 3 Address", Part::kEmail, "e-mail 3"},
      {"E-mail 3 Type", Part::kNothing},
      {"E-mail 3 Display Name", Part::kNothing},
      {"Web Page", Part::kUrl, "web page"},
      {"Personal Web Page", Part::kUrl, "personal web page"},
      {"Birthday", Part::kBirthday},
      {"Anniversary", Part::kAnniversary},
      {"Notes", Part::kNote},
      {"Account", Part::kNoteLine, "", {}, "Account"},
      {"Assistant's Name", Part::kNoteLine, "", {}, "Assistant"},
      {"Billing Information", Part::kNoteLine, "", {}, "Billing"},
      {"Categories", Part::kNothing},
      {"Children", Part::kNoteLine, "", {}, "Children"},
      {"Directory Server", Part::kNothing},
      {"Gender", Part::kNothing},
      {"Government ID Number", Part::kNoteLine, "", {}, "Government ID"},
      {"Hobby", Part::kNoteLine, "", {}, "Hobby"},
      {"IMAddress", Part::kNoteLine, "", {}, "IM"},
      {"Initials", Part::kNothing},
      {"Internet Free Busy", Part::kNothing},
      {"Keywords", Part::kNothing},
      {"Language", Part::kNoteLine, "", {}, "Language"},
      {"Location", Part::kNoteLine, "", {}, "Location"},
      {"Manager's Name", Part::kNoteLine, "", {}, "Manager"},
      {"Mileage", Part::kNoteLine, "", {}, "Mileage"},
      {"Office Location", Part::kNoteLine, "", {}, "Office"},
      {"Organizational ID Number", Part::kNoteLine, "", {}, "Organizational ID"},
      {"Priority", Part::kNothing},
      {"Private", Part::kNothing},
      {"Profession", Part::kNoteLine, "", {}, "Profession"},
      {"Referred By", Part::kNoteLine, "", {}, "Referred by"},
      {"Schools", Part::kNoteLine, "", {}, "Schools"},
      {"Sensitivity", Part::kNothing},
      {"Spouse", Part::kNoteLine, "", {}, "Spouse"},
      {"User 1", Part::kNoteLine, "", {}, "User 1"},
      {"User 2", Part::kNoteLine, "", {}, "User 2"},
      {"User 3", Part::kNoteLine, "", {}, "User 3"},
      {"User 4", Part::kNoteLine, "", {}, "User 4"},
  };
  return columns;
}

// The birth date is spread over three columns with parts of their own, where the other two layouts
// have a single "Birthday". Home and work addresses are tied by the groups "home" and "work", and
// the second address line is one more kStreet in the same group.
const std::vector<Column>& ThunderbirdColumns() {
  static const std::vector<Column> columns = {
      {"First Name", Part::kGiven},
      {"Last Name", Part::kFamily},
      {"Display Name", Part::kFormattedName},
      {"Nickname", Part::kNoteLine, "", {}, "Nickname"},
      {"Primary Email", Part::kEmail, "primary email"},
      {"Secondary Email", Part::kEmail, "secondary email"},
      {"Screen Name", Part::kNoteLine, "", {}, "Screen name"},
      {"Work Phone", Part::kPhone, "work phone", {"work", "voice"}},
      {"Home Phone", Part::kPhone, "home phone", {"home", "voice"}},
      {"Fax Number", Part::kPhone, "fax number", {"fax"}},
      {"Pager Number", Part::kPhone, "pager number", {"pager"}},
      {"Mobile Number", Part::kPhone, "mobile number", {"cell"}},
      {"Home Address", Part::kStreet, "home", {"home"}},
      {"Home Address 2", Part::kStreet, "home", {"home"}},
      {"Home City", Part::kLocality, "home", {"home"}},
      {"Home State", Part::kRegion, "home", {"home"}},
      {"Home ZipCode", Part::kPostcode, "home", {"home"}},
      {"Home Country", Part::kCountry, "home", {"home"}},
      {"Work Address", Part::kStreet, "work", {"work"}},
      {"Work Address 2", Part::kStreet, "work", {"work"}},
      {"Work City", Part::kLocality, "work", {"work"}},
      {"Work State", Part::kRegion, "work", {"work"}},
      {"Work ZipCode", Part::kPostcode, "work", {"work"}},
      {"Work Country", Part::kCountry, "work", {"work"}},
      {"Job Title", Part::kNoteLine, "", {}, "Job title"},
      {"Department", Part::kDepartment},
      {"Organization", Part::kOrganisation},
      {"Web Page 1", Part::kUrl, "web page 1"},
      {"Web Page 2", Part::kUrl, "web page 2"},
      {"Birth Year", Part::kBirthYear},
      {"Birth Month", Part::kBirthMonth},
      {"Birth Day", Part::kBirthDay},
      {"Custom 1", Part::kNoteLine, "", {}, "Custom 1"},
      {"Custom 2", Part::kNoteLine, "", {}, "Custom 2"},
      {"Custom 3", Part::kNoteLine, "", {}, "Custom 3"},
      {"Custom 4", Part::kNoteLine, "", {}, "Custom 4"},
      {"Notes", Part::kNote},
  };
  return columns;
}

// `folded` must already have gone through Folded; only the table's names are folded here. The
// first match wins, so a second entry with the same folded name would never be reached. Group,
// types and caption come from the table as they stand.
std::optional<ColumnMeaning> FromTable(const std::vector<Column>& columns, const std::string& folded) {
  for (const Column& column : columns) {
    if (Folded(column.name) == folded)
      return ColumnMeaning{column.part, column.group, column.types, column.caption};
  }
  return std::nullopt;
}

// The order settles ties in RecogniseHeader. "First Name,Last Name,Notes" is known whole by all
// three tables and so is taken as Google's. A layout left out of this list is never tried.
constexpr CsvLayout kLayouts[] = {CsvLayout::kGoogle, CsvLayout::kOutlook, CsvLayout::kThunderbird};

}  // namespace

// The switch has no default; the return after it serves a value outside the three enumerators. The
// names are literals, so the pointer stays valid.
const char* CsvLayoutName(CsvLayout layout) {
  switch (layout) {
    case CsvLayout::kGoogle:
      return "Google Contacts";
    case CsvLayout::kOutlook:
      return "Outlook";
    case CsvLayout::kThunderbird:
      return "Thunderbird";
  }
  return "";
}

// Gives "Google Contacts, Outlook and Thunderbird", the end of CheckCsvFile's message about an
// unknown column. The names are written out here and not taken from kLayouts, so a new layout has
// to be added in both places.
std::string CsvLayoutNames() {
  return std::string(CsvLayoutName(CsvLayout::kGoogle)) + ", " + CsvLayoutName(CsvLayout::kOutlook) +
         " and " + CsvLayoutName(CsvLayout::kThunderbird);
}

// Gives nothing for a name the layout does not know. A blank name is in no table and gives nothing
// as well, so a caller that allows blank columns has to skip them first, as RecogniseHeader does.
std::optional<ColumnMeaning> ColumnOf(CsvLayout layout, std::string_view name) {
  const std::string folded = Folded(name);
  switch (layout) {
    case CsvLayout::kGoogle:
      // The pattern is tried first because numbered names have no fixed end and are not in the
      // table; a name without " - " falls through to the table at once.
      if (auto numbered = GoogleNumbered(folded)) return numbered;
      return FromTable(GoogleColumns(), folded);
    case CsvLayout::kOutlook:
      return FromTable(OutlookColumns(), folded);
    case CsvLayout::kThunderbird:
      return FromTable(ThunderbirdColumns(), folded);
  }
  return std::nullopt;
}

// Tries each layout on the whole header and returns the first that knows every name that is not
// blank. If none does, `layout` stays empty and firstUnknown comes from the layout that knew the
// most names, so that the message points at the column that spoiled the likeliest match.
RecognisedHeader RecogniseHeader(const std::vector<std::string>& names) {
  RecognisedHeader best;
  size_t bestKnown = 0;
  bool any = false;
  for (const CsvLayout layout : kLayouts) {
    size_t known = 0;
    std::optional<size_t> unknown;
    for (size_t k = 0; k < names.size(); ++k) {
      // A blank name counts neither as known nor as unknown, so a header that ends in a spare
      // separator can still be recognised.
      if (Folded(names[k]).empty()) continue;
      if (ColumnOf(layout, names[k])) {
        ++known;
      } else if (!unknown) {
        // Only the first unknown index is kept, but the loop goes on, because `known` has to cover
        // the whole header for the comparison below.
        unknown = k;
      }
    }
    // The test on `known` matters for a header of blank names only: nothing in it is unknown, and
    // without the test it would be taken as the first layout.
    if (!unknown && known > 0) return RecognisedHeader{layout, 0};
    // For "First Name,Company,Foo" Google knows 1 name and fails at index 1, Outlook knows 2 and
    // fails at index 2, and Thunderbird knows 1. Outlook's index 2 is kept, and CheckCsvFile
    // reports column 3. `any` lets the first layout set the result even when it knows no name;
    // after that only a higher count replaces it, so a tie keeps the earlier layout.
    if (!any || known > bestKnown) {
      any = true;
      bestKnown = known;
      // `unknown` is empty here only when each name was blank or there were none, and 0 then
      // stands in as the index. CheckCsvFile does not meet that case, since IsOwnHeader takes such
      // a header as our own.
      best.firstUnknown = unknown.value_or(0);
    }
  }
  return best;
}

}  // namespace norvella
