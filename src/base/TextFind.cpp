// The candidate filter uses the compiler's vector types, which become the machine's
// sixteen-byte vector instructions wherever there are any. A place is a candidate only
// when both the text's first byte and its last byte (n - 1 bytes on) match, which is
// rare in card text; the search text is trimmed, so padding spaces never qualify.
#include "base/TextFind.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/TextFold.h"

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

// The lanes of a comparison: each 0 or all ones.
using Mask = decltype(std::declval<Lanes>() == std::declval<Lanes>());

// The lanes whose byte is one of `codes`: the codes from 128 on are taken all together,
// as the sign bit, and the fold table sorts them out when the candidate is compared.
struct CodeLanes {
  explicit CodeLanes(const FoldedFind::Codes& codes)
      : low(Splat(static_cast<char>(codes.low))),
        other(Splat(static_cast<char>(codes.other))),
        high(Every(codes.high)) {}
  static Mask Every(bool set) {
    Mask lanes;
    std::memset(&lanes, set ? 0xFF : 0, sizeof lanes);
    return lanes;
  }
  Mask Of(Lanes bytes) const {
    return (bytes == low) | (bytes == other) | ((std::bit_cast<Mask>(bytes) < 0) & high);
  }
  Lanes low;
  Lanes other;
  Mask high;
};

// Whether the bytes at `place` fold to `folded`.
bool FoldsTo(const char* place, std::string_view folded, const std::array<uint8_t, 256>& fold) {
  for (size_t k = 0; k < folded.size(); ++k) {
    if (fold[static_cast<uint8_t>(place[k])] != static_cast<uint8_t>(folded[k])) return false;
  }
  return true;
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

FoldedFind::FoldedFind(std::string_view text) : folded_(FoldedText(text)) {
  if (folded_.empty()) return;
  const std::array<uint8_t, 256>& fold = FoldedCodes();
  auto codesOf = [&](char end) {
    const uint8_t wanted = static_cast<uint8_t>(end);
    Codes codes;
    int lows = 0;
    for (int code = 0; code < 256; ++code) {
      if (fold[code] != wanted) continue;
      if (code >= 128) {
        codes.high = true;
      } else if (lows++ == 0) {
        codes.low = codes.other = static_cast<unsigned char>(code);
      } else {
        codes.other = static_cast<unsigned char>(code);
      }
    }
    if (lows == 0) codes.low = codes.other = 128;  // a code the sign bit stands for already
    if (lows > 2) bytewise_ = true;
    return codes;
  };
  first_ = codesOf(folded_.front());
  last_ = codesOf(folded_.back());
  // A text holding a code that nothing folds to is on no card.
  for (const char c : folded_) {
    bool folds = false;
    for (int code = 0; code < 256 && !folds; ++code) folds = fold[code] == static_cast<uint8_t>(c);
    if (!folds) found_ = false;
  }
}

const char* FoldedFind::In(const char* haystack, size_t size) const {
  const size_t n = folded_.size();
  if (n == 0) return haystack;
  if (n > size || !found_) return nullptr;
  const std::array<uint8_t, 256>& fold = FoldedCodes();
  const std::string_view text = folded_;
  const char* const stop = haystack + (size - n + 1);
  const char* at = haystack;
  if (std::endian::native == std::endian::little && !bytewise_) {
    const CodeLanes first(first_);
    const CodeLanes last(last_);
    for (; at + 2 * kLanes <= stop; at += 2 * kLanes) {
      const Mask low = first.Of(Load(at)) & last.Of(Load(at + n - 1));
      const Mask high = first.Of(Load(at + kLanes)) & last.Of(Load(at + kLanes + n - 1));
      uint64_t words[4];
      std::memcpy(words, &low, sizeof low);
      std::memcpy(words + 2, &high, sizeof high);
      if ((words[0] | words[1] | words[2] | words[3]) == 0) continue;
      for (int word = 0; word < 4; ++word) {
        for (uint64_t mask = words[word]; mask != 0;) {
          const int lane = std::countr_zero(mask) / 8;
          const char* place = at + word * 8 + lane;
          if (FoldsTo(place, text, fold)) return place;
          mask &= ~(uint64_t{0xFF} << (lane * 8));
        }
      }
    }
  }
  for (; at < stop; ++at) {
    if (FoldsTo(at, text, fold)) return at;
  }
  return nullptr;
}

}  // namespace norvella
