// Replacing a file whole, so that a reader (or the next run after a crash) finds either
// the old content or the new, never a part: the new content goes into a temporary file
// created exclusively beside the target (never through a link someone put there), is
// synced, renamed over the target, and the folder is synced.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace norvella {

// Makes what `write` writes to the descriptor it is given the whole content of `path`.
// The new file gets mode 0666 less the umask. A Failure (from `write` or from the file
// calls, naming `path`) leaves `path` as it was and no temporary file behind.
void ReplaceFileAtomically(const std::string& path, const std::function<void(int fd)>& write);

// The same for content at hand.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace norvella
