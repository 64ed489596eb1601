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
};

LaidOutCard LayOutContact(const Contact& contact);

}  // namespace norvella
