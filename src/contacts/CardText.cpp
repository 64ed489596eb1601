// The nearest letter is the one typed keys get too (base/NearestLetter), asked only for
// characters that code page 437 lacks.
#include "contacts/CardText.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "base/ByteRuns.h"
#include "base/Cp437.h"
#include "base/NearestLetter.h"
#include "base/Transliteration.h"
#include "base/Utf8.h"

namespace norvella {

namespace {

void Note(std::vector<std::string>& replaced, std::string entry) {
  if (std::find(replaced.begin(), replaced.end(), entry) == replaced.end())
    replaced.push_back(std::move(entry));
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

std::string CodeName(char32_t point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(point));
  return name;
}

}  // namespace

std::string CardTextFromUtf8(std::string_view utf8, std::vector<std::string>& replaced) {
  std::string line;
  line.reserve(utf8.size());
  char32_t previous = 0;  // the last character taken, while a combining accent may still follow it
  size_t at = 0;
  while (at < utf8.size()) {
    // Printable ASCII stays as it is: a whole run is copied at once, eight bytes measured
    // at a time, and only what lies between runs is decoded character by character.
    if (const size_t run = LeadingPrintableAscii(utf8.substr(at)); run > 0) {
      line.append(utf8.data() + at, run);
      previous = static_cast<unsigned char>(utf8[at + run - 1]);
      at += run;
      continue;
    }
    const size_t start = at;
    const std::optional<char32_t> point = NextCodePoint(utf8, at);
    if (!point) {
      ++at;
      line += '?';
      Note(replaced, "a byte that is not UTF-8 by \"?\"");
      previous = 0;
      continue;
    }
    if (*point < 0x80 && *point >= 0x20 && *point != 0x7F) {
      line += static_cast<char>(*point);
      previous = *point;
      continue;
    }
    if (*point == '\t') {
      line += ' ';
      previous = 0;
      continue;
    }
    if (previous != 0) {
      if (const std::optional<char32_t> composed = ComposedLetter(previous, *point)) {
        line.back() = static_cast<char>(*UnicodeToCp437(*composed));
        previous = 0;
        continue;
      }
    }
    if (const std::optional<LatinLetters> latin = LatinFor(*point)) {
      // The whole run of Greek or Cyrillic letters at once: a letter's spelling can
      // depend on its neighbours ("ου" is "ou").
      std::u32string run(1, *point);
      Note(replaced,
           latin->script == Script::Greek ? "Greek letters by Latin ones" : "Cyrillic letters by Latin ones");
      for (size_t next = at; next < utf8.size();) {
        const std::optional<char32_t> following = NextCodePoint(utf8, next);
        const std::optional<LatinLetters> more = following ? LatinFor(*following) : std::nullopt;
        if (!more) break;
        run += *following;
        Note(replaced, more->script == Script::Greek ? "Greek letters by Latin ones"
                                                     : "Cyrillic letters by Latin ones");
        at = next;
      }
      line += LatinWord(run);
      previous = 0;
      continue;
    }
    if (const std::optional<uint8_t> code = UnicodeToCp437(*point)) {
      line += static_cast<char>(*code);
      previous = *point;
      continue;
    }
    previous = 0;
    const std::string_view original = utf8.substr(start, at - start);
    if (*point >= 0x300 && *point < 0x370) {
      // An accent the letter before it cannot carry in code page 437: the bare letter stays.
      Note(replaced, "the accent " + CodeName(*point) + " left off");
      continue;
    }
    const bool visible = *point >= 0xA0;
    const std::string shown = visible ? Quoted(original) : CodeName(*point);
    if (const std::optional<std::string> nearest = visible ? NearestCp437(*point) : std::nullopt) {
      line += *nearest;
      Note(replaced, shown + " by " + Quoted(Cp437TextToUtf8(*nearest)));
    } else {
      line += '?';
      Note(replaced, shown + " by \"?\"");
    }
  }
  return line;
}

std::vector<std::string> WrapText(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  while (text.size() > width) {
    size_t cut = text.rfind(' ', width);
    size_t next;
    if (cut == std::string_view::npos || text.find_first_not_of(' ') >= cut) {
      cut = width;  // a word longer than the line: break inside it
      next = width;
    } else {
      next = cut;
      while (cut > 0 && text[cut - 1] == ' ') --cut;
      while (next < text.size() && text[next] == ' ') ++next;
    }
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(next);
  }
  if (!text.empty() || lines.empty()) lines.emplace_back(text);
  return lines;
}

}  // namespace norvella
