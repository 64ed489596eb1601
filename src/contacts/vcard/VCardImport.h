// Import from contacts programs: vCard text, or a folder of .vcf files, read whole (or
// text in pieces) and laid onto cards by the contact layout rule. What the rule
// had to leave out or replace is kept per card for the message.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/CardLosses.h"
#include "storage/Card.h"

namespace norvella {

struct ContactCards {
  std::vector<Card> cards;             // in the order of the files and their cards
  std::vector<std::string> lossLines;  // "card 3, Łukasz Wałęsa: replaced ..."; outside text made visible
  CardLosses tally;                    // the cards of the loss lines, each card once
  int64_t linesOutsideCards = 0;       // lines passed over between cards, which are lost text too
  // The files (by the names the loss lines give them) with text read as Windows-1252.
  std::vector<std::string> windows1252;
  std::vector<std::string> vcards;  // each card's vCard as written, when as many were found as cards
  std::string problem;              // empty when every card was read; else where and what
  // Entries of a folder named *.vcf that are no file to read (a FIFO, a device, a
  // folder, a link to nothing), each named with what it is; made visible.
  std::vector<std::string> passedOver;
};

// True for a text whose first line (after a byte-order mark and blank lines) is BEGIN:VCARD.
bool LooksLikeVCard(std::string_view text);

// Whether vCard text that begins with `head` can be read in pieces: it is not UTF-16,
// which is told from the whole text and converted first.
bool IsVCardTextInUtf8(std::string_view head);

// The cards of the vCard text; `sourceName` names it in the loss lines and the problem.
ContactCards CardsFromVCardText(std::string_view text, const std::string& sourceName);

// A card read from vCard, the vCard's text as written ("" when it is not kept: too
// large, or its text could not be told apart from its neighbours') and its UID ("" when
// it has none), taken beside the reading.
using VCardCardSink = std::function<void(const Card& card, std::string_view vcard, std::string_view uid)>;

// The same for vCard text in UTF-8 that begins with `head` and goes on in pieces from
// `source` (0 at its end), each card handed to `take` with its vCard as soon as it is
// read, so that a file of any size is read in the memory of a few pieces; the cards and
// vCards of the result stay empty, and cards taken before a problem must be thrown away.
ContactCards CardsFromVCardPieces(const std::function<size_t(char*, size_t)>& source, std::string head,
                                  const std::string& sourceName, const VCardCardSink& take);

// The cards of every .vcf file directly in `folder`, the files taken in name order with
// the numbers in names compared as numbers. Entries that are not regular files are
// passed over and named, never opened in a way that could wait on them. Throws Failure
// when the folder or a file cannot be read.
ContactCards CardsFromVCardFolder(const std::string& folder);

}  // namespace norvella
