// A card read back as a contact, the layout rule in reverse, for export to contacts
// programs: FRONT 1 is the name, the FRONT lines below it the postal address (its
// organisation, street, locality line and country where they are plain), and the
// BACK lines that are plainly a telephone number, an e-mail or web address, a further
// address or a birthday are those; every other BACK line belongs to the note. Laying
// the contact out again gives the same card for every card the layout rule made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/Contact.h"
#include "storage/Card.h"

namespace norvella {

Contact ContactFromCard(const Card& card);

// The numbers of the BACK lines that ContactFromCard reads as telephone numbers, in line
// order, as written (an extension included).
std::vector<std::string> PhoneNumbersOf(const Card& card);

// A locality line ("Springfield, IL 62704", "10435 Berlin", "London SW1A 2AA") read into
// its parts as a card's FRONT is read, or nothing when it has none of those forms.
struct LocalityParts {
  std::string locality, region, postcode;
};
std::optional<LocalityParts> LocalityOfLine(std::string_view line);

// A UID from the card's record number and a hash of its line 1: the one a card had
// before the sync store kept UIDs, by which sync finds the files an earlier export
// wrote, and the fallback of an export that cannot use the store. Every such UID
// begins with kCardUidPrefix.
std::string CardUid(int64_t record, const Card& card);

inline constexpr const char* kCardUidPrefix = "norvella-";

}  // namespace norvella
