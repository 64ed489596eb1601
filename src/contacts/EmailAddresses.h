// E-mail addresses written on a card: wherever a line holds local-part@domain, in any
// words around it ("E-mail anna@example.org", "<anna@example.org>"). The domain needs
// at least two labels of letters, digits and hyphens; the address is plain ASCII.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "storage/Card.h"

namespace norvella {

// The addresses in one line of code page 437 text, in the order they stand.
std::vector<std::string> EmailAddressesIn(std::string_view line);

// The addresses on all sixteen lines of the card, each once (case aside), in line order.
std::vector<std::string> EmailAddressesOf(const Card& card);

}  // namespace norvella
