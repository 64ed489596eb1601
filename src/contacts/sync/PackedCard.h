// A card's 768 bytes as the sync store keeps them: each of its sixteen lines without its
// trailing spaces, after one byte giving its length. Most cards are mostly spaces, so a
// row stays small enough to sit in one page of the database. A packed card is never 768
// bytes long (one that would be is kept whole), so a store's earlier rows of 768 bytes
// read as they were written.
#pragma once

#include <string>
#include <string_view>

namespace norvella {

// The card's bytes (768 of them) packed; anything else is kept as it is.
std::string PackedCard(std::string_view bytes);

// The card's 768 bytes from what PackedCard gave, or from 768 bytes kept whole; "" for
// bytes that are neither (a damaged row), which no card's bytes equal.
std::string UnpackedCard(std::string_view stored);

}  // namespace norvella
