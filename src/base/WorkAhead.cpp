/*
 * Tries a new thread first and falls back to a deferred call.
 */
#include "base/WorkAhead.h"

#include <system_error>

namespace norvella {

std::future<void> StartAhead(std::function<void()> work) {
  try {
    // Copied, not moved, so that the fallback still has the work.
    return std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(work));
  }
}

}  // namespace norvella
