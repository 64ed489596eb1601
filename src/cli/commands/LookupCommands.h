// The command-line faces of `find` and `query`, over "vant.m" in the current folder,
// read without the lock beside a running program. Each takes the text (UTF-8, as typed)
// and returns the exit status as grep has it: 0 something found, 1 nothing found, 2 a
// failure, told on standard error.
#pragma once

#include <string>

namespace norvella {

// Every live card holding the text, as text, a blank line between cards; with
// `ignoreCase`, case and accents do not count.
int FindCommand(const std::string& text, bool ignoreCase);

// The address query of mail programs: a status line, then one line per e-mail address
// of each live card holding the text, case and accents aside.
int QueryCommand(const std::string& text);

}  // namespace norvella
