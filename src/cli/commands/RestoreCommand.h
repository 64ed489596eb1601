// `norvella restore N`: card N of the trash back as a new card (into the most recently
// freed record, else at the end, as any new card), taken out of the trash under the same
// journal; the record it went to is told. A damaged trash is refused with its entry.
#pragma once

#include <cstdint>

#include "cli/CommandLine.h"

namespace norvella {

// 0 restored, 1 failed.
int RestoreCommand(int64_t number);

CommandSpec RestoreSpec();

}  // namespace norvella
