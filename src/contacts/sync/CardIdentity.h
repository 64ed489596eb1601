// What tells one contact's versions apart across exchanges: a UID for a new card, drawn
// at random in the form contacts programs expect (a version 4 UUID), and the hash of a
// card's bytes or of a file's content that every sync decision compares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "storage/Card.h"

namespace norvella {

// "0f8fad5b-d9cb-469f-a165-70867728950e": 122 random bits from the system.
std::string NewCardUid();

// FNV-1a over the bytes; equal content, equal hash.
uint64_t ContentHash(std::string_view bytes);

// Whether a record now holds someone else than the card last exchanged from it (a
// deleted card's record taken by a new one): line 1 differs and so does every other
// line the card had, which an edit of a name or an address never does.
bool IsAnotherContact(const Card& before, const Card& now);

}  // namespace norvella
