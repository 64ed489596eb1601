// vCard, the contact format of phones and contacts programs, read into contacts and
// written from them. The reader takes versions 2.1, 3.0 and 4.0 as programs write
// them: folded lines, escapes, parameters, grouped properties, and in 2.1 bare type
// parameters, QUOTED-PRINTABLE and CHARSET. The writer writes 3.0 or 4.0.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/Contact.h"

namespace norvella {

enum class VCardVersion { k30, k40 };

struct VCardRead {
  std::vector<Contact> contacts;  // in the order of the text
  std::string problem;            // empty when the text was read; else "card 2 (line 14), property ADR: why"
};

// Every card of the text (a leading byte-order mark is skipped), or the first problem:
// a card without its END, an unknown version or charset, broken quoted-printable, text
// that is not UTF-8. Lines end at LF, CR LF, CR CR LF or a bare CR. A line that is no
// property is passed over, and said in `passedOver` when it is given. Properties
// without a place on a contact (PHOTO, CATEGORIES, X-...) are passed over.
VCardRead ReadVCards(std::string_view text);

// The same, handing each contact to `take` as soon as its card is read, so that a large
// file is never held as contacts all at once; returns the problem, or "". Contacts of a
// text with a problem may have been taken before it was found.
using ContactSink = std::function<void(Contact)>;
std::string ReadVCardsEach(std::string_view text, const ContactSink& take,
                           std::vector<std::string>* passedOver = nullptr);

// The contact as one vCard, lines ended by CR LF and folded at 75 bytes. `uid` is
// written as its UID when it is not empty.
std::string WriteVCard(const Contact& contact, VCardVersion version, std::string_view uid);

}  // namespace norvella
