// The shape of a 48-character card line as export needs it: its length without the
// trailing spaces, whether those characters are all printable ASCII (32-126, copied
// straight into the UTF-8 text), and whether they hold a comma or a quote (the field is
// then quoted). With SSE2 the line is looked at sixteen bytes at a time; elsewhere the
// byte runs give the same answer.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/ByteRuns.h"
#include "storage/Card.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace norvella {

struct LineShape {
  int length = 0;       // without trailing spaces
  bool plain = true;    // every kept byte 32-126
  bool quotes = false;  // a comma or a quote among the kept bytes
};

// The shape the byte runs give, one question at a time.
inline LineShape ShapeOfLineByRuns(const char* line) {
  const std::string_view kept = WithoutTrailingSpaces({line, static_cast<size_t>(kLineLength)});
  return {static_cast<int>(kept.size()), LeadingPrintableAscii(kept) == kept.size(),
          HoldsEither(kept, ',', '"')};
}

#if defined(__SSE2__)
inline LineShape ShapeOfLine(const char* line) {
  uint64_t spaces = 0, plain = 0, quotes = 0;
  for (int part = 0; part < 3; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16 * part));
    // As signed bytes, 32-126 is above 31 and below 127; codes from 128 are negative.
    const __m128i inRange =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(31)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(127)));
    const __m128i marks =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')));
    const int shift = 16 * part;
    spaces |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')))) << shift;
    plain |= static_cast<uint64_t>(_mm_movemask_epi8(inRange)) << shift;
    quotes |= static_cast<uint64_t>(_mm_movemask_epi8(marks)) << shift;
  }
  const uint64_t text = ~spaces & ((uint64_t{1} << kLineLength) - 1);
  if (text == 0) return {};
  const int length = 64 - __builtin_clzll(text);
  const uint64_t kept = (uint64_t{1} << length) - 1;
  return {length, (~plain & kept) == 0, (quotes & kept) != 0};
}
#else
inline LineShape ShapeOfLine(const char* line) {
  return ShapeOfLineByRuns(line);
}
#endif

}  // namespace norvella
