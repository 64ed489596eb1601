// The system's clocks as the faces that run for real give them to the console: the
// clock that never goes back, in milliseconds, and the local time of day.
#pragma once

#include <cstdint>

#include "console/Face.h"

namespace norvella {

int64_t SystemMonotonicMs();
LocalTime SystemLocalTime();

}  // namespace norvella
