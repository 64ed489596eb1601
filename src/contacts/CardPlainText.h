// A card as plain text for the terminal or a pipe, in UTF-8: eight lines, each FRONT line
// in its 48 columns, two spaces, then the BACK line of the same number, as the directory
// report sets them side by side; trailing spaces are left off.
#pragma once

#include <string>

#include "storage/Card.h"

namespace norvella {

// The eight lines, each ended by 10.
std::string CardAsPlainText(const Card& card);

}  // namespace norvella
