// `norvella duplicates`: the groups of live cards that look like one person, read without
// the lock beside a running program. Each group is a block: a line per card (its record
// number, a tab, its line 1), then a line per reason (the records sharing the key, a tab,
// the words), a blank line after it. Exit status as grep's: 0 found, 1 none, 2 failed.
#pragma once

#include "cli/CommandLine.h"

namespace norvella {

int DuplicatesCommand();

CommandSpec DuplicatesSpec();

}  // namespace norvella
