// vCard, the contact format of phones and contacts programs, read into contacts and
// written from them. The reader takes versions 2.1, 3.0 and 4.0 as programs write
// them: folded lines, escapes, parameters, grouped properties, and in 2.1 bare type
// parameters, QUOTED-PRINTABLE and CHARSET. The writer writes 3.0 or 4.0.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/Contact.h"

namespace norvella {

enum class VCardVersion { k30, k40 };

// The longest property (a line with its folded continuations) the reader takes: far more
// than any text a contact holds. A longer picture or sound (PHOTO, LOGO, SOUND, KEY) is
// passed over with a word, as a card holds none; any other longer property is a problem,
// so that no file can make the reader hold one value of any size.
constexpr size_t kLongestVCardProperty = size_t{1} << 20;

struct VCardRead {
  std::vector<Contact> contacts;  // in the order of the text
  std::string problem;            // empty when the text was read; else "card 2 (line 14), property ADR: why"
};

// Every card of the text (a leading byte-order mark is skipped), or the first problem:
// a card without its END, an unknown version or charset, broken quoted-printable, text
// that is not UTF-8, a property longer than kLongestVCardProperty. Lines end at LF,
// CR LF, CR CR LF or a bare CR. A line that is no property is passed over, and said in
// `passedOver` when it is given. Properties without a place on a contact (PHOTO,
// CATEGORIES, X-...) are passed over.
VCardRead ReadVCards(std::string_view text);

// Where a piece of a longer vCard text begins: the lines and cards before it.
struct VCardPosition {
  int64_t lines = 0;
  int64_t cards = 0;  // begun before it
};

// The same, handing each contact to `take` as soon as its card is read, so that a large
// file is never held as contacts all at once; returns the problem, or "". Contacts of a
// text with a problem may have been taken before it was found.
// `leftOut` names what the reader passed over for its size ("PHOTO of 52428800 bytes ...").
// With `position`, the text is the next piece of a longer one, cut where a card begins:
// its lines and cards are counted on from there in the messages, and it is moved on.
using ContactSink = std::function<void(Contact contact, const std::vector<std::string>& leftOut)>;
std::string ReadVCardsEach(std::string_view text, const ContactSink& take,
                           std::vector<std::string>* passedOver = nullptr, VCardPosition* position = nullptr);

// The one contact of a card's vCard text (the last, were there more) with the sources
// of its fields (Contact::from); nothing when it cannot be read.
std::optional<Contact> ReadVCardWithSources(std::string_view card);

// The contact as one vCard, lines ended by CR LF and folded at 75 bytes. `uid` is
// written as its UID when it is not empty.
std::string WriteVCard(const Contact& contact, VCardVersion version, std::string_view uid);

}  // namespace norvella
