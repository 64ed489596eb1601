// UTF-16 is decoded by hand: a pair of bytes per unit, a surrogate pair for the points
// above U+FFFF; the byte-order mark tells the byte order, and where there is none, the
// zero bytes of the text's first characters do (text in UTF-8 never holds a zero byte).
#include "contacts/csv/CsvEncoding.h"

#include <algorithm>
#include <cstdint>

#include "base/Utf8.h"

namespace norvella {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

// How a text in UTF-16 was told: "it begins with its byte-order mark" or "by its zero bytes".
std::optional<std::string> FromUtf16(std::string_view bytes, bool little, const char* told,
                                     std::string& problem) {
  if (bytes.size() % 2 != 0) {
    problem = std::string("the text is UTF-16 (") + told + ") and ends in half a character";
    return std::nullopt;
  }
  auto unit = [&](size_t k) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * k]);
    const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
    return little ? (b << 8 | a) : (a << 8 | b);
  };
  std::string out;
  out.reserve(bytes.size());
  const size_t units = bytes.size() / 2;
  for (size_t k = 0; k < units; ++k) {
    char32_t point = unit(k);
    if (point >= 0xD800 && point <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 &&
        unit(k + 1) <= 0xDFFF) {
      point = 0x10000 + ((point - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else if (point >= 0xD800 && point <= 0xDFFF) {
      problem = std::string("the text is UTF-16 (") + told + ") and holds half of a surrogate pair at byte " +
                std::to_string(2 * k + 2 + 1);
      return std::nullopt;
    }
    AppendUtf8(out, point);
  }
  return out;
}

constexpr const char* kMarked = "it begins with its byte-order mark";
constexpr const char* kZeroes = "told by its zero bytes";

// UTF-16 without a mark: in its first characters (up to 64), every unit of a character
// below U+0100 has its high byte zero, and most contact and CSV text is such characters.
// Returns 1 for little-endian, 2 for big-endian, 0 for neither.
int UnmarkedUtf16(std::string_view bytes) {
  const size_t pairs = std::min<size_t>(bytes.size() / 2, 64);
  if (pairs < 2) return 0;
  size_t lowZero = 0, highZero = 0;
  for (size_t k = 0; k < pairs; ++k) {
    const bool evenZero = bytes[2 * k] == '\0', oddZero = bytes[2 * k + 1] == '\0';
    if (oddZero && !evenZero) ++lowZero;
    if (evenZero && !oddZero) ++highZero;
  }
  // A unit of a surrogate pair or a character such as U+0100 may have a zero low byte.
  if (lowZero * 4 >= pairs * 3 && highZero * 8 <= pairs) return 1;
  if (highZero * 4 >= pairs * 3 && lowZero * 8 <= pairs) return 2;
  return 0;
}

}  // namespace

std::optional<std::string> CsvTextAsUtf8(std::string bytes, std::string& problem) {
  const std::string_view view = bytes;
  if (view.starts_with(kUtf16LittleMark)) return FromUtf16(view.substr(2), true, kMarked, problem);
  if (view.starts_with(kUtf16BigMark)) return FromUtf16(view.substr(2), false, kMarked, problem);
  if (view.starts_with(kUtf8Mark)) {
    bytes.erase(0, kUtf8Mark.size());
    return bytes;
  }
  if (const int order = UnmarkedUtf16(view); order != 0) return FromUtf16(view, order == 1, kZeroes, problem);
  return bytes;
}

std::optional<std::string> Utf8FromWindows1252(std::string_view text) {
  // Codes 0x80-0x9F; 0 where Windows-1252 has no character.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
  };
  bool beyondAscii = false;
  for (size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    beyondAscii = true;
    const size_t start = at;
    if (NextCodePoint(text, at)) return std::nullopt;  // a UTF-8 character: the file is UTF-8
    at = start + 1;
  }
  if (!beyondAscii) return std::nullopt;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      out += c;
    } else if (code < 0xA0) {
      if (kHigh[code - 0x80] == 0) return std::nullopt;
      AppendUtf8(out, kHigh[code - 0x80]);
    } else {
      AppendUtf8(out, code);
    }
  }
  return out;
}

}  // namespace norvella
