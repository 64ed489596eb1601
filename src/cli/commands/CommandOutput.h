// What every subcommand writes: messages on standard error as "norvella: what: why",
// with outside text in them already made visible where the line was made; results on
// standard output, where a failing write (a full disc, a closed pipe) is a failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvella {

// One message line on standard error.
void Say(const std::string& line);

// "1 card", "2 cards".
std::string Plural(int64_t n, const char* one, const char* many);

// "3 cards had lines that the label leaves out: A, B, C": the count of `names` with `one`
// or `many`, `what`, then the names, the first ten and how many more.
std::string NamedList(const std::vector<std::string>& names, const char* one, const char* many,
                      const char* what);

// The lines that name the cards whose lines label runs left out and the labels they cut;
// nothing when there were none.
std::vector<std::string> LabelLossLines(const std::vector<std::string>& leftOut,
                                        const std::vector<std::string>& cut);

// "left out: X-messaging/twitter-All, ..." for each kept vCard line no reader takes that
// the vCards written since the last call left out, each named once.
void SayLeftOutVCardLines();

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
