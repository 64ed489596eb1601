// The one rule that puts a contact onto a card. The FRONT holds what goes on an
// envelope: the name, the organisation when it differs from the name, then the preferred
// (or first) address as the country's post writes it. The BACK holds telephone numbers,
// e-mail and web addresses, the birthday, further addresses and the note, in that order.
// Long lines wrap at a space onto the next line of the same side; what does not fit is
// left out, and characters code page 437 lacks are replaced; both are reported.
#pragma once

#include <string>
#include <vector>

#include "contacts/Contact.h"
#include "storage/Card.h"

namespace norvella {

struct LaidOutCard {
  Card card;
  std::vector<std::string> losses;  // what was left out or replaced, in words for the user
  // Whether text is gone from the card: left out for want of room, moved off the FRONT,
  // or a character shown as "?"; and the letters only replaced by their nearest
  // ("\"Ł\" by \"L\""), which the losses name too.
  bool lostText = false;
  std::vector<std::string> nearest;
};

// The contact's fields a card line can show. `index` says which address, phone, e-mail
// address, web address, nickname, messaging address or relation; `piece` which street
// line or label line of an address, or which paragraph of the note.
enum class CardField {
  kName,
  kOrganisation,
  kTitle,
  kRole,
  kStreet,
  kLocality,
  kRegion,
  kPostcode,
  kCountry,
  kLabel,
  kPhone,
  kPhoneLabel,
  kEmail,
  kUrl,
  kBirthday,
  kAnniversary,
  kNickname,
  kIm,
  kRelation,
  kNote
};
struct FieldPart {
  CardField field = CardField::kName;
  int index = 0;
  int piece = 0;
  bool operator==(const FieldPart&) const = default;
};

// What an item of the layout is: one text that fills one line or wraps onto the next.
enum class ItemKind {
  kName,
  kOrganisation,
  kTitle,
  kAddress,
  kPhone,
  kEmail,
  kUrl,
  kBirthday,
  kAnniversary,
  kLabelled,
  kFurtherAddress,
  kNote
};

// One item as laid out: its card text (code page 437), where each field stands in it
// (the rest is the layout's own words: "Mobile work ", ", "), and the card lines it
// took, each as the stretch of the text it shows. An item cut short shows less than its
// text; one that found no room takes no line.
struct CardItem {
  struct Span {
    size_t begin = 0, end = 0;
    FieldPart part;
  };
  ItemKind kind = ItemKind::kNote;
  int index = 0;  // the address, phone ... the item shows
  std::string text;
  std::vector<Span> spans;
  int firstLine = 0;
  std::vector<std::pair<size_t, size_t>> lines;
};

// The card, and with `items` each item in the order it was laid out, for the sync.
LaidOutCard LayOutContact(const Contact& contact, std::vector<CardItem>* items = nullptr);

// What of the contact found no room on its card, in words ("a second address",
// "2 phone numbers", "part of the note"), in the order the card would have shown it.
std::vector<std::string> KeptOffTheCard(const Contact& contact);

}  // namespace norvella
