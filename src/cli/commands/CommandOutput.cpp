#include "cli/commands/CommandOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/VisibleText.h"
#include "contacts/vcard/VCardConversion.h"

namespace norvella {

void Say(const std::string& line) {
  std::fprintf(stderr, "norvella: %s\n", line.c_str());
}

void SayLeftOutVCardLines() {
  for (const std::string& name : TakeLeftOutVCardLines())
    Say("left out: " + VisibleText(name) +
        ", a vCard line no reader takes (its name is not letters, digits and -)");
}

std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string NamedList(const std::vector<std::string>& names, const char* one, const char* many,
                      const char* what) {
  constexpr size_t kNamesShown = 10;
  std::string line = Plural(static_cast<int64_t>(names.size()), one, many) + " " + what + ": ";
  for (size_t n = 0; n < names.size() && n < kNamesShown; ++n) line += (n > 0 ? ", " : "") + names[n];
  // Twelve names give "12 cards", ten names joined by commas, then " and 2 more"; exactly ten get
  // no tail.
  if (names.size() > kNamesShown) line += " and " + std::to_string(names.size() - kNamesShown) + " more";
  return line;
}

std::vector<std::string> LabelLossLines(const std::vector<std::string>& leftOut,
                                        const std::vector<std::string>& cut) {
  std::vector<std::string> lines;
  if (!leftOut.empty())
    lines.push_back(NamedList(leftOut, "card", "cards", "had lines that the label leaves out"));
  if (!cut.empty())
    lines.push_back(NamedList(cut, "label", "labels", "had lines too long for it even at 6 pt, cut"));
  return lines;
}

void WriteToStandardOutput(std::string_view text) {
  WriteAll(STDOUT_FILENO, text, "standard output");
}

void BufferedOutput::Add(std::string_view text) {
  pending_ += text;
  if (pending_.size() >= (1 << 16)) Flush();
}

void BufferedOutput::Flush() {
  // A short write throws before the clear below, so pending_ still holds the text.
  if (!pending_.empty() && std::fwrite(pending_.data(), 1, pending_.size(), stdout) != pending_.size()) {
    throw Failure(SystemMessage("standard output", errno));
  }
  pending_.clear();
  // fwrite may only have filled stdio's own buffer, so a full disc can first show here.
  if (std::fflush(stdout) != 0) throw Failure(SystemMessage("standard output", errno));
}

}  // namespace norvella
