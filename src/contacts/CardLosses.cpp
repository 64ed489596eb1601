// The examples are the layout's own replacement words turned round into arrows, so that
// the summary line shows what kind of change the listed cards had without listing them.
#include "contacts/CardLosses.h"

#include <algorithm>

namespace norvella {

namespace {

constexpr size_t kExamples = 3;

std::string Cards(int64_t count) {
  return std::to_string(count) + (count == 1 ? " card" : " cards");
}

// "\"Ł\" by \"L\"" as "Ł → L"; words of another form as they are.
std::string Example(const std::string& replaced) {
  constexpr std::string_view kBy = "\" by \"";
  const size_t by = replaced.find(kBy);
  if (replaced.size() < 2 || replaced.front() != '"' || replaced.back() != '"' || by == std::string::npos)
    return replaced;
  return replaced.substr(1, by - 1) + " \xE2\x86\x92 " +
         replaced.substr(by + kBy.size(), replaced.size() - by - kBy.size() - 1);
}

}  // namespace

bool StrictnessNamed(std::string_view word, Strictness& strictness) {
  if (word.empty() || word == "text") {
    strictness = Strictness::kLostText;
  } else if (word == "letters") {
    strictness = Strictness::kLetters;
  } else if (word == "off") {
    strictness = Strictness::kNone;
  } else {
    return false;
  }
  return true;
}

bool RefusesCard(Strictness strictness, bool lostText, bool lettersReplaced) {
  switch (strictness) {
    case Strictness::kNone:
      return false;
    case Strictness::kLostText:
      return lostText;
    case Strictness::kLetters:
      return lostText || lettersReplaced;
  }
  return false;
}

void CardLosses::Count(bool lost, const std::vector<std::string>& replaced) {
  lostText += lost;
  lettersReplaced += !replaced.empty();
  either += lost || !replaced.empty();
  for (const std::string& one : replaced) {
    if (examples.size() == kExamples) break;
    std::string example = Example(one);
    if (std::find(examples.begin(), examples.end(), example) == examples.end())
      examples.push_back(std::move(example));
  }
}

void CardLosses::Add(const CardLosses& other) {
  lostText += other.lostText;
  lettersReplaced += other.lettersReplaced;
  either += other.either;
  for (const std::string& example : other.examples) {
    if (examples.size() < kExamples && std::find(examples.begin(), examples.end(), example) == examples.end())
      examples.push_back(example);
  }
}

int64_t CardLosses::Refused(Strictness strictness) const {
  switch (strictness) {
    case Strictness::kNone:
      return 0;
    case Strictness::kLostText:
      return lostText;
    case Strictness::kLetters:
      return either;
  }
  return 0;
}

std::string CardLosses::Summary() const {
  std::string out;
  if (lostText > 0) out += "; " + Cards(lostText) + " lost text (listed above)";
  if (lettersReplaced > 0) {
    std::string shown;
    for (const std::string& example : examples) shown += (shown.empty() ? "" : ", ") + example;
    out += "; " + Cards(lettersReplaced) + " had letters replaced by their nearest (" + shown + ")";
  }
  return out;
}

}  // namespace norvella
