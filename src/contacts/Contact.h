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

struct Contact {
  std::string formattedName, given, family, additional, prefixes, suffixes;
  std::string organisation, title, role;
  std::vector<std::string> nicknames;
  std::vector<std::string> ims;  // "xmpp:anna@example.org", "Skype: anna.smith"
  std::vector<ContactRelation> related;
  std::vector<ContactAddress> addresses;
  std::vector<ContactPhone> phones;
  std::vector<std::string> emails, urls;
  std::string birthday, anniversary, note;  // dates as vCard writes them: "1980-05-17", "--05-17"
  // The properties read that have no place on a contact (PHOTO, CATEGORIES, X-...), each
  // named once, for the losses an import reports.
  std::vector<std::string> passedOver;
};

}  // namespace norvella
