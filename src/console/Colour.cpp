/*
 * Writes a colour to a stream as its name, not its number.
 */
#include "console/Colour.h"

#include <ostream>

namespace norvella {

std::ostream& operator<<(std::ostream& out, Colour colour) {
  return out << ColourName(colour);
}

}  // namespace norvella
