// What every subcommand writes: messages on standard error as "norvella: what: why",
// with outside text in them already made visible where the line was made; results on
// standard output, where a failing write (a full disc, a closed pipe) is a failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace norvella {

// One message line on standard error.
void Say(const std::string& line);

// "1 card", "2 cards".
std::string Plural(int64_t n, const char* one, const char* many);

// The whole text on standard output, or a Failure.
void WriteToStandardOutput(std::string_view text);

// Standard output gathered into pieces of 64 KB.
class BufferedOutput {
 public:
  void Add(std::string_view text);
  void Flush();

 private:
  std::string pending_;
};

}  // namespace norvella
