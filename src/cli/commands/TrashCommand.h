// `norvella trash`: the cards in the trash, newest first, one a line (number, time, how,
// FRONT line 1), read without the lock beside a running program; `--empty` takes every
// card out, `--older-than DAYS` with it only those that went more than DAYS days ago.
// A damaged trash is refused with its entry, and nothing is changed.
#pragma once

#include <cstdint>
#include <optional>

#include "cli/CommandLine.h"

namespace norvella {

// Lists the trash, or empties it with `empty`; 0 done, 1 failed.
int TrashCommand(bool empty, std::optional<int64_t> olderThanDays);

CommandSpec TrashSpec();

}  // namespace norvella
