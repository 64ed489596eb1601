// The keys of the sort arrays: one flat buffer of 48-byte entries, entry k at byte 48 * k,
// so that a million keys cost 48 MB and no allocation each. Every key is a whole card
// line; a shorter text given to it is padded with spaces, so all keys have the same
// length and compare by their bytes as unsigned codes.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "storage/Card.h"

namespace norvella {

class SortKeys {
 public:
  static constexpr size_t kKeyLength = kLineLength;

  // `count` entries, each the key (as start-up makes the arrays).
  void assign(size_t count, std::string_view key) {
    bytes_.assign(count * kKeyLength, ' ');
    for (size_t k = 0; k < count; ++k) Set(k, key);
  }
  // Grows or shrinks to `count` entries; new entries are blank lines.
  void resize(size_t count) { bytes_.resize(count * kKeyLength, ' '); }
  size_t size() const { return bytes_.size() / kKeyLength; }
  // Keeps the first `count` entries and gives the memory of the rest back.
  void ReleaseBeyond(size_t count) {
    if (count >= size()) return;
    bytes_.resize(count * kKeyLength);
    bytes_.shrink_to_fit();
  }

  std::string_view operator[](size_t k) const { return {Data(k), kKeyLength}; }
  const char* Data(size_t k) const { return bytes_.data() + k * kKeyLength; }
  char* Data(size_t k) { return bytes_.data() + k * kKeyLength; }

  // Entry k := the key, cut or padded with spaces to 48 characters.
  void Set(size_t k, std::string_view key) {
    const size_t length = key.size() < kKeyLength ? key.size() : kKeyLength;
    std::memcpy(Data(k), key.data(), length);
    std::memset(Data(k) + length, ' ', kKeyLength - length);
  }

  void Swap(size_t a, size_t b) {
    char held[kKeyLength];
    std::memcpy(held, Data(a), kKeyLength);
    std::memcpy(Data(a), Data(b), kKeyLength);
    std::memcpy(Data(b), held, kKeyLength);
  }

 private:
  std::vector<char> bytes_;
};

}  // namespace norvella
