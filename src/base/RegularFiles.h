// Opening the program's own files so that nothing put in their place can hang, trick or
// spin it: a FIFO or a device is never opened in blocking mode and is refused, naming
// the file and what it is; a symbolic link is followed only to a regular file; the
// create-or-open loop gives up after a bounded number of rounds and ends on a hang-up.
#pragma once

#include <string>

#include "base/FileDescriptor.h"

namespace norvella {

// Opens `path` (O_CLOEXEC added) and checks that it is a regular file, without blocking
// on a FIFO or a device. Returns an invalid descriptor with errno set when the open
// fails; throws Failure "PATH: not a regular file (a FIFO)" when it is something else,
// and names the target when `path` is a symbolic link to a file that does not exist.
FileDescriptor OpenRegularFile(const std::string& path, int flags);

// Opens `path` with `flags` (O_RDWR or O_WRONLY), creating it empty with mode 0666 (less
// the umask) when absent; `created` tells which happened. Throws Failure naming the file
// when it cannot be opened or created, is not a regular file, or is a symbolic link to a
// file that does not exist.
FileDescriptor OpenOrCreateRegularFile(const std::string& path, int flags, bool& created);

// Whether `path` still names the file open as `fd` (the same device and inode): false
// once the name was removed or another file put in its place.
bool NamesOpenFile(const std::string& path, int fd);

// What the file at `path` is when it is not a regular file ("a FIFO", "a folder"), or
// "" when it is regular or absent; links are followed.
std::string NonRegularKind(const std::string& path);

}  // namespace norvella
