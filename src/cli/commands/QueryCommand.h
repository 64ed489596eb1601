// `norvella query TEXT`: the address query of mail programs, over the live cards holding
// the text (case and accents aside), read without the lock: a status line, then one line
// per e-mail address. Exit status 0 when an address was found, 1 when none was, 2 failed.
#pragma once

#include <string>

#include "cli/CommandLine.h"

namespace norvella {

int QueryCommand(const std::string& text);

CommandSpec QuerySpec();

}  // namespace norvella
