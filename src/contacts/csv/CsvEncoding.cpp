// UTF-16 is decoded by hand: a pair of bytes per unit, a surrogate pair for the points
// above U+FFFF; the byte-order mark tells the byte order, and where there is none, the
// zero bytes of the text's first characters do (text in UTF-8 never holds a zero byte).
#include "contacts/csv/CsvEncoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

namespace {

// Codes 0x80-0x9F; 0 where Windows-1252 has no character.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// How many bytes at the start of `text` are below 0x80, eight at a time.
size_t LeadingAscii(std::string_view text) {
  size_t run = 0;
  while (run + 8 <= text.size()) {
    uint64_t word;
    std::memcpy(&word, text.data() + run, sizeof word);
    if ((word & 0x8080808080808080) != 0) break;
    run += 8;
  }
  while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) ++run;
  return run;
}

}  // namespace

void Windows1252Watch::Look(std::string_view text, bool last) {
  size_t at = 0;
  while (!Settled()) {
    at += LeadingAscii(text.substr(at));
    if (at == text.size()) return;
    // A UTF-8 character is at most four bytes: one that may run into the next piece waits for it.
    if (!last && text.size() - at < 4) {
      carried_.assign(text.substr(at));
      return;
    }
    beyondAscii_ = true;
    const auto code = static_cast<unsigned char>(text[at]);
    if (code < 0xA0 && kHigh[code - 0x80] == 0) undefined_ = true;
    const size_t start = at;
    if (NextCodePoint(text, at)) utf8_ = true;
    at = start + 1;
  }
}

void Windows1252Watch::Add(std::string_view piece) {
  if (Settled()) return;
  if (carried_.empty()) {
    Look(piece, false);
    return;
  }
  // Rare: a byte beyond ASCII among the last three of the piece before.
  std::string joined = std::move(carried_);
  carried_.clear();
  joined += piece;
  Look(joined, false);
}

bool Windows1252Watch::IsWindows1252() const {
  if (!carried_.empty() && !Settled()) {
    Windows1252Watch last = *this;
    last.carried_.clear();
    last.Look(carried_, true);
    return last.IsWindows1252();
  }
  return beyondAscii_ && !utf8_ && !undefined_;
}

void AppendUtf8FromWindows1252(std::string& out, std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t run = LeadingAscii(bytes);
    out.append(bytes.data(), run);
    bytes.remove_prefix(run);
    if (bytes.empty()) break;
    const auto code = static_cast<unsigned char>(bytes.front());
    AppendUtf8(out, code < 0xA0 ? kHigh[code - 0x80] : code);
    bytes.remove_prefix(1);
  }
}

bool IsUtf16Text(std::string_view head) {
  if (head.starts_with(kUtf16LittleMark) || head.starts_with(kUtf16BigMark)) return true;
  return !head.starts_with(kUtf8Mark) && UnmarkedUtf16(head) != 0;
}

std::optional<std::string> Utf8FromWindows1252(std::string_view text) {
  Windows1252Watch watch;
  watch.Add(text);
  if (!watch.IsWindows1252()) return std::nullopt;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  AppendUtf8FromWindows1252(out, text);
  return out;
}

}  // namespace norvella
