// The word tests: with ones = 0x01 in every byte and highs = 0x80 in every byte,
// (w - n * ones) & ~w & highs is non-zero when some byte of w is below n (n <= 128), and
// a byte equal to c shows as a zero byte of w ^ (c * ones). A word that passes holds no
// byte that ends the run; a word that fails is finished byte by byte. With SSE2 the
// printable and the none-of runs go sixteen bytes at a time first.
#include "base/ByteRuns.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace norvella {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHighs = 0x8080808080808080;

uint64_t Word(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

bool AnyBelow32(uint64_t word) {
  return ((word - 32 * kOnes) & ~word & kHighs) != 0;
}

bool AnyZero(uint64_t word) {
  return ((word - kOnes) & ~word & kHighs) != 0;
}

}  // namespace

size_t LeadingNonControl(std::string_view text) {
  size_t run = 0;
  while (run + 8 <= text.size() && !AnyBelow32(Word(text.data() + run))) run += 8;
  while (run < text.size() && static_cast<unsigned char>(text[run]) >= 32) ++run;
  return run;
}

size_t LeadingPrintableAscii(std::string_view text) {
  size_t run = 0;
#if defined(__SSE2__)
  // As signed bytes, 32-126 is above 31 and below 127; codes from 128 are negative.
  while (run + 16 <= text.size()) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + run));
    const __m128i inRange =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(31)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(127)));
    const unsigned outside = ~static_cast<unsigned>(_mm_movemask_epi8(inRange)) & 0xFFFF;
    if (outside != 0) return run + static_cast<size_t>(__builtin_ctz(outside));
    run += 16;
  }
#endif
  while (run + 8 <= text.size()) {
    const uint64_t word = Word(text.data() + run);
    if ((word & kHighs) != 0 || AnyBelow32(word) || AnyZero(word ^ (127 * kOnes))) break;
    run += 8;
  }
  while (run < text.size()) {
    const auto byte = static_cast<unsigned char>(text[run]);
    if (byte < 32 || byte > 126) break;
    ++run;
  }
  return run;
}

size_t LeadingNoneOf(std::string_view text, char a, char b, char c, char d) {
  const uint64_t as = static_cast<unsigned char>(a) * kOnes, bs = static_cast<unsigned char>(b) * kOnes;
  const uint64_t cs = static_cast<unsigned char>(c) * kOnes, ds = static_cast<unsigned char>(d) * kOnes;
  size_t run = 0;
#if defined(__SSE2__)
  const __m128i av = _mm_set1_epi8(a), bv = _mm_set1_epi8(b), cv = _mm_set1_epi8(c), dv = _mm_set1_epi8(d);
  while (run + 16 <= text.size()) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + run));
    const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, av), _mm_cmpeq_epi8(bytes, bv)),
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, cv), _mm_cmpeq_epi8(bytes, dv)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(found));
    if (mask != 0) return run + static_cast<size_t>(__builtin_ctz(mask));
    run += 16;
  }
#endif
  while (run + 8 <= text.size()) {
    const uint64_t word = Word(text.data() + run);
    if (AnyZero(word ^ as) || AnyZero(word ^ bs) || AnyZero(word ^ cs) || AnyZero(word ^ ds)) break;
    run += 8;
  }
  while (run < text.size() && text[run] != a && text[run] != b && text[run] != c && text[run] != d) ++run;
  return run;
}

bool HoldsEither(std::string_view text, char a, char b) {
  const uint64_t as = static_cast<unsigned char>(a) * kOnes;
  const uint64_t bs = static_cast<unsigned char>(b) * kOnes;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    const uint64_t word = Word(text.data() + at);
    if (AnyZero(word ^ as) || AnyZero(word ^ bs)) return true;
  }
  for (; at < text.size(); ++at) {
    if (text[at] == a || text[at] == b) return true;
  }
  return false;
}

std::string_view WithoutTrailingSpaces(std::string_view text) {
  size_t size = text.size();
  while (size >= 8 && Word(text.data() + size - 8) == 32 * kOnes) size -= 8;
  while (size > 0 && text[size - 1] == ' ') --size;
  return text.substr(0, size);
}

}  // namespace norvella
