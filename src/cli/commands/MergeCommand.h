// `norvella merge A B [--force]`: card B merged into card A (record numbers as
// `duplicates` prints them) under the cards' lock and one journal: A keeps its lines and
// takes each of B's it lacks, B goes whole into the trash. A line of B with no room on A
// refuses the merge, nothing changed, unless --force. The sync store, where it knows
// either card, gives A's UID both vCards' properties once the cards are merged.
#pragma once

#include <cstdint>

#include "cli/CommandLine.h"

namespace norvella {

// 0 merged, 1 refused or failed.
int MergeCommand(int64_t into, int64_t from, bool force);

CommandSpec MergeSpec();

}  // namespace norvella
