// UTF-16 is decoded by hand: a pair of bytes per unit, a surrogate pair for the points
// above U+FFFF; the byte-order mark alone tells the byte order.
#include "exchange/CsvEncoding.h"

#include <cstdint>

#include "base/Utf8.h"

namespace norvella {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

// `bytes` comes without its mark. An odd byte count or an unpaired surrogate sets `problem` and
// gives nothing back; no bytes at all give an empty string.
std::optional<std::string> FromUtf16(std::string_view bytes, bool little, std::string& problem) {
  if (bytes.size() % 2 != 0) {
    problem = "the text is UTF-16 (it begins with its byte-order mark) and ends in half a character";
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
    // A high surrogate in the last unit fails the k + 1 test and drops to the branch below, as
    // does a low one with no high before it.
    if (point >= 0xD800 && point <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 &&
        unit(k + 1) <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      point = 0x10000 + ((point - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else if (point >= 0xD800 && point <= 0xDFFF) {
      // The byte is counted from 1 with the two mark bytes included, so a bad first unit (k = 0)
      // is reported at byte 3.
      problem =
          "the text is UTF-16 (it begins with its byte-order mark) and holds half of a surrogate pair at "
          "byte " +
          std::to_string(2 * k + 2 + 1);
      return std::nullopt;
    }
    AppendUtf8(out, point);
  }
  return out;
}

}  // namespace

// Bytes after a UTF-8 mark, or with no mark, are copied as they are; `problem` is written only
// when nothing is returned.
std::optional<std::string> CsvTextAsUtf8(std::string_view bytes, std::string& problem) {
  if (bytes.starts_with(kUtf8Mark)) return std::string(bytes.substr(kUtf8Mark.size()));
  if (bytes.starts_with(kUtf16LittleMark)) return FromUtf16(bytes.substr(2), true, problem);
  if (bytes.starts_with(kUtf16BigMark)) return FromUtf16(bytes.substr(2), false, problem);
  return std::string(bytes);
}

}  // namespace norvella
