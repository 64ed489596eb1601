// A card read back as a contact, the layout rule in reverse, for export to contacts
// programs: FRONT 1 is the name, the FRONT lines below it the postal address (its
// organisation, street, locality line and country where they are plain), and the
// BACK lines that are plainly a telephone number, an e-mail or web address or a
// birthday are those; every other BACK line belongs to the note. Laying the contact
// out again gives the same card.
#pragma once

#include <cstdint>
#include <string>

#include "contacts/Contact.h"
#include "storage/Card.h"

namespace norvella {

Contact ContactFromCard(const Card& card);

// The card's UID for contacts programs: its record number and a hash of its line 1, so
// that it stays while the card is edited below line 1 and changes when a freed record
// is reused for someone else. Every UID begins with kCardUidPrefix.
std::string CardUid(int64_t record, const Card& card);

inline constexpr const char* kCardUidPrefix = "norvella-";

}  // namespace norvella
