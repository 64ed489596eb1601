// The candidate filter uses the compiler's vector types, which become the machine's
// sixteen-byte vector instructions wherever there are any. A place is a candidate only
// when both the text's first byte and its last byte (n - 1 bytes on) match, which is
// rare in card text; the search text is trimmed, so padding spaces never qualify.
#include "base/TextFind.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace norvella {

namespace {

using Lanes = unsigned char __attribute__((vector_size(16)));
constexpr size_t kLanes = sizeof(Lanes);

Lanes Load(const char* at) {
  Lanes lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  return lanes;
}

Lanes Splat(char c) {
  return Lanes{} + static_cast<unsigned char>(c);
}

}  // namespace

const char* FindText(const char* haystack, size_t size, std::string_view text) {
  const size_t n = text.size();
  if (n == 0) return haystack;
  if (n > size) return nullptr;
  if (n == 1) return static_cast<const char*>(std::memchr(haystack, text[0], size));
  if constexpr (std::endian::native != std::endian::little) {
    // The lane order below reads the mask as little-endian words.
    return static_cast<const char*>(::memmem(haystack, size, text.data(), n));
  }

  const Lanes first = Splat(text.front());
  const Lanes last = Splat(text.back());
  const char* const stop = haystack + (size - n + 1);  // one past the last place the text fits
  const char* at = haystack;
  for (; at + 2 * kLanes <= stop; at += 2 * kLanes) {
    const auto low = (Load(at) == first) & (Load(at + n - 1) == last);
    const auto high = (Load(at + kLanes) == first) & (Load(at + kLanes + n - 1) == last);
    uint64_t words[4];
    std::memcpy(words, &low, sizeof low);
    std::memcpy(words + 2, &high, sizeof high);
    if ((words[0] | words[1] | words[2] | words[3]) == 0) continue;
    for (int word = 0; word < 4; ++word) {
      // Each lane of the mask is 0x00 or 0xFF.
      for (uint64_t mask = words[word]; mask != 0;) {
        const int lane = std::countr_zero(mask) / 8;
        const char* place = at + word * 8 + lane;
        if (std::memcmp(place + 1, text.data() + 1, n - 2) == 0) return place;
        mask &= ~(uint64_t{0xFF} << (lane * 8));
      }
    }
  }
  for (; at < stop; ++at) {
    if (*at == text.front() && std::memcmp(at + 1, text.data() + 1, n - 1) == 0) return at;
  }
  return nullptr;
}

}  // namespace norvella
