// The glyph table is one UTF-8 literal of 256 characters in code order; the flat table
// of each code's UTF-8 bytes and the reverse map for typed input are built from it once,
// the reverse map with a few look-alike extras.
#include "base/Cp437.h"

#include <array>
#include <cstring>
#include <unordered_map>

#include "base/ByteRuns.h"
#include "base/Utf8.h"

namespace norvella {
namespace {

// Eight rows of 32 glyphs: a glyph's place is its code, so adding or dropping one shifts every
// code after it.
constexpr std::string_view kGlyphs =
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

// A code's UTF-8 bytes in place (every glyph takes at most three).
struct Utf8Code {
  // Only the first `length` bytes count; no zero ends them.
  char bytes[4];
  uint8_t length;
};

// The views in `utf8` point into kGlyphs, which lasts for the whole run, so they can be handed out
// without a copy.
struct Tables {
  std::array<std::string_view, 256> utf8;
  std::array<Utf8Code, 256> flat{};
  std::array<char32_t, 256> unicode{};
  std::unordered_map<char32_t, uint8_t> reverse;

  Tables() {
    size_t at = 0;
    for (int code = 0; code < 256; ++code) {
      const size_t start = at;
      // NextCodePoint moves `at` past the character it reads, which is how `len` comes out. The
      // dereference is unchecked: the literal must yield a character for each of the 256 codes.
      const char32_t point = *NextCodePoint(kGlyphs, at);
      const size_t len = at - start;
      utf8[code] = kGlyphs.substr(start, len);
      std::memcpy(flat[code].bytes, kGlyphs.data() + start, len);
      flat[code].length = static_cast<uint8_t>(len);
      unicode[code] = point;
      // emplace keeps the first entry for a key. Code 0 shows as a space too, so without the bound
      // at 32 a typed space would map to 0 instead of 32.
      if (code >= 32 && code != 127) reverse.emplace(point, static_cast<uint8_t>(code));
    }
    // Characters that look the same as a code page 437 glyph.
    reverse.emplace(U'β', 225);
    // Goes one way only: 230 still shows as the micro sign of the table.
    reverse.emplace(U'μ', 230);
    reverse.emplace(U'\u2126', 234);
    reverse.emplace(U'∈', 238);
  }
};

// Built on the first call, so code running during static initialisation can use it too; C++ makes
// that first call thread-safe.
const Tables& tables() {
  static const Tables instance;
  return instance;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) {
  return tables().unicode[code];
}

std::string_view Cp437ToUtf8(uint8_t code) {
  return tables().utf8[code];
}

std::optional<uint8_t> UnicodeToCp437(char32_t point) {
  const auto& reverse = tables().reverse;
  auto found = reverse.find(point);
  if (found == reverse.end()) return std::nullopt;
  return found->second;
}

std::optional<uint8_t> Cp437CodeOfGlyph(char32_t point) {
  const auto& unicode = tables().unicode;
  // These codes are left out of the reverse map, hence the scan. It starts at 1, so a space falls
  // through to UnicodeToCp437 and gives 32.
  for (int code = 1; code < 32; ++code) {
    if (unicode[code] == point) return static_cast<uint8_t>(code);
  }
  if (unicode[127] == point) return 127;
  return UnicodeToCp437(point);
}

std::string Cp437TextToUtf8(std::string_view text) {
  std::string out;
  // A lower bound: every code gives at least one byte, many give two or three.
  out.reserve(text.size());
  AppendCp437AsUtf8(out, text);
  return out;
}

void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  const size_t plain = LeadingPrintableAscii(text);
  out.append(text.data(), plain);
  // Text that is all printable ASCII is done here, without touching the tables.
  if (plain == text.size()) return;
  text.remove_prefix(plain);
  const auto& flat = tables().flat;
  while (!text.empty()) {
    const size_t run = LeadingPrintableAscii(text);
    out.append(text.data(), run);
    text.remove_prefix(run);
    // This test must stay the exact opposite of LeadingPrintableAscii's range. A byte that neither
    // loop took would keep the outer loop going for ever.
    while (!text.empty() && (static_cast<unsigned char>(text.front()) < 32 ||
                             static_cast<unsigned char>(text.front()) > 126)) {
      const Utf8Code& code = flat[static_cast<unsigned char>(text.front())];
      out.append(code.bytes, code.length);
      text.remove_prefix(1);
    }
  }
}

namespace {

// The accented letters code page 437 holds in both cases: small, capital.
constexpr uint8_t kCasePairs[][2] = {{135, 128}, {129, 154}, {130, 144}, {132, 142},
                                     {134, 143}, {145, 146}, {148, 153}, {164, 165}};

}  // namespace

uint8_t Cp437Capital(uint8_t code) {
  if (code >= 'a' && code <= 'z') return static_cast<uint8_t>(code - 32);
  for (const auto& pair : kCasePairs) {
    if (pair[0] == code) return pair[1];
  }
  return code;
}

uint8_t Cp437Small(uint8_t code) {
  if (code >= 'A' && code <= 'Z') return static_cast<uint8_t>(code + 32);
  for (const auto& pair : kCasePairs) {
    if (pair[1] == code) return pair[0];
  }
  return code;
}

// Only pairs whose composed letter has a code are listed, so UnicodeToCp437 can map each result.
// "A" with 0x301 gives nothing, as code page 437 has no "Á".
std::optional<char32_t> ComposedLetter(char32_t letter, char32_t accent) {
  struct Pair {
    char32_t letter, accent, composed;
  };
  static constexpr Pair kPairs[] = {
      {U'C', 0x327, U'Ç'}, {U'u', 0x308, U'ü'}, {U'e', 0x301, U'é'}, {U'a', 0x302, U'â'}, {U'a', 0x308, U'ä'},
      {U'a', 0x300, U'à'}, {U'a', 0x30A, U'å'}, {U'c', 0x327, U'ç'}, {U'e', 0x302, U'ê'}, {U'e', 0x308, U'ë'},
      {U'e', 0x300, U'è'}, {U'i', 0x308, U'ï'}, {U'i', 0x302, U'î'}, {U'i', 0x300, U'ì'}, {U'A', 0x308, U'Ä'},
      {U'A', 0x30A, U'Å'}, {U'E', 0x301, U'É'}, {U'o', 0x302, U'ô'}, {U'o', 0x308, U'ö'}, {U'o', 0x300, U'ò'},
      {U'u', 0x302, U'û'}, {U'u', 0x300, U'ù'}, {U'y', 0x308, U'ÿ'}, {U'O', 0x308, U'Ö'}, {U'U', 0x308, U'Ü'},
      {U'a', 0x301, U'á'}, {U'i', 0x301, U'í'}, {U'o', 0x301, U'ó'}, {U'u', 0x301, U'ú'}, {U'n', 0x303, U'ñ'},
      {U'N', 0x303, U'Ñ'},
  };
  for (const Pair& pair : kPairs) {
    if (pair.letter == letter && pair.accent == accent) return pair.composed;
  }
  return std::nullopt;
}

}  // namespace norvella
