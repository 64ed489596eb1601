/*
 * Turns an errno value into the text of a Failure message.
 */
#include "base/Failure.h"

#include <cstring>

namespace norvella {

std::string SystemMessage(const std::string& what, int errnum) {
  return what + ": " + std::strerror(errnum);
}

}  // namespace norvella
