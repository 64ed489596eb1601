// FNV-1a, 64 bits: the hash of a card's content, the UID's tail and the checksums of the
// trash's entries and the journal. The trash and the journal keep its values on the disk,
// so its start and prime never change; a hash can go on over further bytes by passing the
// value so far as `hash`.
#pragma once

#include <cstdint>
#include <string_view>

namespace norvella {

constexpr uint64_t kFnv1aStart = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnv1aPrime = 0x100000001b3ULL;

constexpr uint64_t Fnv1a(std::string_view bytes, uint64_t hash = kFnv1aStart) {
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnv1aPrime;
  }
  return hash;
}

}  // namespace norvella
