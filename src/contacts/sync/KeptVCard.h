// A card's vCard written so that it keeps what the card cannot hold. The vCard as last
// exchanged is the base, and the card goes back into it line by line: each card line
// rewrites only the part of the property it shows (see KeptVCard.cpp); every other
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
// An unchanged card gives the base itself. A changed one is written in the base's
// version, but that a base in 2.1 becomes 3.0 (every property kept): its lines are
// rewritten in the syntax a vCard folder and its server carry. Sync converts the result
// to the folder's version where that differs; export --vcard to the one asked for.
std::string KeptVCard(std::string_view lastVCard, const Card& lastCard, const Card& card,
                      VCardVersion version, std::string_view uid);

// The card's changes since `lastCard` brought into `theirs`, the folder's version of the
// vCard, changed since the last exchange (`lastVCard`) only in what the card does not
// show: `theirs` is the base, and the lines the card's changes rewrite must stand in it
// as they stood in `lastVCard`. Nothing when one of them does not (both sides edited
// the same thing), or when the card adds a property there is one of that they added too.
std::optional<std::string> MergedVCard(std::string_view lastVCard, std::string_view theirs,
                                       const Card& lastCard, const Card& card, VCardVersion version,
                                       std::string_view uid);

}  // namespace norvella
