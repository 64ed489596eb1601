// A contact as other programs keep it, independent of the file it came from: the parts
// of its name, its organisation, title and role, postal addresses, telephone numbers,
// e-mail and web addresses, nicknames, instant messaging, people related to it,
// birthday, anniversary and note. Every text is UTF-8. Readers of vCard and of other
// programs' CSV files fill it in; LayOutContact puts it onto a card.
#pragma once

#include <string>
#include <vector>

namespace norvella {

struct ContactAddress {
  std::vector<std::string> types;  // lower-case: "home", "work", "postal", ...
  bool preferred = false;
  std::vector<std::string> street;  // street lines, in order
  std::string locality, region, postcode, country;
  std::string label;  // a formatted label; when present it wins over composing the parts
};

struct ContactPhone {
  std::vector<std::string> types;  // lower-case: "cell", "home", "work", "fax", "voice", ...
  std::string number;
  std::string label = "";  // a label of the user's own ("Boat"), "" for none
};

// Someone the contact is related to, with how ("spouse", "Mother"; "" when not said).
struct ContactRelation {
  std::string how;
  std::string name;
};

// Where a reader found a field: the property's name and its place among the card's
// properties of that name (0 for the first); nth -1 when the field came from nowhere
// the reader can name. Only the vCard reader fills these in, and only when asked, for
// the sync, which rewrites a changed card line in the property it was read from.
struct FieldSource {
  std::string property;
  int nth = -1;
  int item = 0;  // the value within a list (NICKNAME's names), else 0
  bool known() const { return nth >= 0; }
};

// The sources of a contact's fields, the lists index for index with the contact's own;
// `labels` names the LABEL property of each address that took one.
struct ContactSources {
  FieldSource formattedName, name, organisation, title, role, birthday, anniversary;
  std::vector<FieldSource> addresses, labels, phones, emails, urls, nicknames, ims, related, notes;
};

struct Contact {
  std::string formattedName, given, family, additional, prefixes, suffixes;
  std::string organisation, title, role;
  std::vector<std::string> nicknames;
  std::vector<std::string> ims;  // "xmpp:anna@example.org", "Skype: anna.smith"
  std::vector<ContactRelation> related;
  std::vector<ContactAddress> addresses;
  std::vector<ContactPhone> phones;
  std::vector<std::string> emails, urls;
  // The types of each e-mail address ("work", "home"), index for index with `emails`; may
  // be shorter than it (no types said). Only a card's own lines say them for now.
  std::vector<std::vector<std::string>> emailTypes;
  std::string birthday, anniversary, note;  // dates as vCard writes them: "1980-05-17", "--05-17"
  // The properties read that have no place on a contact (PHOTO, CATEGORIES, X-...), each
  // named once, for the losses an import reports.
  std::vector<std::string> passedOver;
  bool fromWindows1252 = false;  // a property was not UTF-8, named no charset, and was read as Windows-1252
  ContactSources from;           // filled in by ReadVCardWithSources only
};

}  // namespace norvella
