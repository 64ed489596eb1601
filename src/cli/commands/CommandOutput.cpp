#include "cli/commands/CommandOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/Failure.h"
#include "base/FileCalls.h"

namespace norvella {

void Say(const std::string& line) {
  std::fprintf(stderr, "norvella: %s\n", line.c_str());
}

std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void WriteToStandardOutput(std::string_view text) {
  WriteAll(STDOUT_FILENO, text, "standard output");
}

void BufferedOutput::Add(std::string_view text) {
  pending_ += text;
  if (pending_.size() >= (1 << 16)) Flush();
}

void BufferedOutput::Flush() {
  if (!pending_.empty() && std::fwrite(pending_.data(), 1, pending_.size(), stdout) != pending_.size()) {
    throw Failure(SystemMessage("standard output", errno));
  }
  pending_.clear();
  if (std::fflush(stdout) != 0) throw Failure(SystemMessage("standard output", errno));
}

}  // namespace norvella
