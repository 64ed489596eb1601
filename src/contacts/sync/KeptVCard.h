// A card's vCard written so that it keeps what the card cannot hold. The vCard as last
// exchanged is the base: only the properties whose card lines changed since then (read
// back from the card as export reads it) are written afresh from the card; every other
// property, PHOTO, CATEGORIES, X-..., the exact N, a name in letters the card lacks, a
// second address, stays as it was, line for line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "contacts/vcard/VCard.h"
#include "storage/Card.h"

namespace norvella {

// The card as vCard. `lastVCard` and `lastCard` are the vCard and the card as last
// exchanged; with no `lastVCard` the card is written whole in `version`. The UID is
// `uid` whatever the base says, since a card's UID is its own for life.
// With a base, the result is in the base's own version, and a property written afresh
// takes that version's syntax (2.1's bare types and quoted-printable too). A vdir's
// file is written as it comes from here: an unchanged card's file stays byte for byte
// what the server has (a file written in another version would be a change to every
// file at every sync), and only the changed properties differ. export --vcard, which
// promises a version, converts the result (StoredExchange).
std::string KeptVCard(std::string_view lastVCard, const Card& lastCard, const Card& card,
                      VCardVersion version, std::string_view uid);

// The card's changes since `lastCard` brought into `theirs`, the folder's version of the
// vCard, changed since the last exchange (`lastVCard`) only in what the card does not
// show: `theirs` is the base, and the kinds the card changed are written afresh. Nothing
// when a line they added, changed or removed belongs to one of those kinds (or goes
// with one in a group): both sides then edited the same thing.
std::optional<std::string> MergedVCard(std::string_view lastVCard, std::string_view theirs,
                                       const Card& lastCard, const Card& card, VCardVersion version,
                                       std::string_view uid);

}  // namespace norvella
