// `norvella trash`: the cards in the trash, newest first, one a line (number, time, how,
// first line held), read without the lock beside a running program; `--show N` one entry
// whole; `--empty` takes every card out, `--older-than DAYS` with it only those that went
// more than DAYS days ago, the others keeping their numbers. A damaged entry is named and
// passed over.
#pragma once

#include <cstdint>
#include <optional>

#include "cli/CommandLine.h"

namespace norvella {

// Lists the trash, shows entry `show`, or empties it with `empty`; 0 done, 1 failed.
int TrashCommand(bool empty, std::optional<int64_t> olderThanDays,
                 std::optional<int64_t> show = std::nullopt);

CommandSpec TrashSpec();

}  // namespace norvella
