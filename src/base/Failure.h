// A failure of the console, a file or the printer: it ends the run with a message
// that names what failed ("vant.m: Permission denied"), shown on the restored terminal.
#pragma once

#include <stdexcept>
#include <string>

namespace norvella {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// "what: strerror(errnum)", for failures of system calls.
std::string SystemMessage(const std::string& what, int errnum);

}  // namespace norvella
