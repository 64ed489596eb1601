// Whole files for import: the CSV text read in one piece from a file or a pipe, and the
// free-slot file replaced in one piece (a temporary file, synced, renamed over it, and
// the folder synced), so that a reader sees the old list or the new one, never a part.
#pragma once

#include <string>

namespace norvella {

// Everything the descriptor yields until its end; `name` names it in a Failure.
std::string ReadAllFrom(int fd, const std::string& name);

// The whole file at `path`; a Failure names the file.
std::string ReadWholeFile(const std::string& path);

// Makes `bytes` the whole content of `path`, or throws Failure leaving `path` as it was
// and no temporary file behind.
void ReplaceFile(const std::string& path, const std::string& bytes);

bool FileExists(const std::string& path);

}  // namespace norvella
