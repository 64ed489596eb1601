// The random source: a generator of our own with a fixed initial state, so that every
// run on every machine draws the same sequence (the sort's pivots depend on it).
#pragma once

#include <cstdint>

namespace norvella {

class Random {
 public:
  // The next value r, 0 <= r < 1, with 24 random bits.
  float Next() {
    // xorshift32: small, fast and the same everywhere.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) * (1.0f / 16777216.0f);
  }

 private:
  uint32_t state_ = 0x2545F491u;
};

}  // namespace norvella
