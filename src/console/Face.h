// A face is one side of the console: where keys come from and where the screen model
// is shown. The terminal face speaks to a real terminal; the headless face serves
// tests with scripted keys and a clock the test sets.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "console/Screen.h"

namespace norvella {

// One key as the key read delivers it: one code page 437 byte for a character key,
// or the two bytes 0 and the scan code for a key without a character.
using KeyString = std::string;

// The local date and time of day, to the millisecond.
struct LocalTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

class Face {
 public:
  virtual ~Face() = default;

  // Shows the model: only what changed since the last call needs to go out.
  virtual void Present(const Screen& screen) = 0;

  // Appends the keys that have arrived to `keys`, without waiting.
  virtual void TakeKeys(std::deque<KeyString>& keys) = 0;

  // Sleeps until a key may have arrived or the monotonic clock reaches `deadlineMs`,
  // then appends the keys that have arrived. Never busy-waits.
  virtual void WaitForKeys(std::deque<KeyString>& keys, int64_t deadlineMs) = 0;

  // Sounds the tone; `ticks` are clock ticks of 1/18.2 second.
  virtual void Tone(int hertz, int ticks) = 0;

  // Milliseconds of a clock that never goes back.
  virtual int64_t MonotonicMs() = 0;

  virtual LocalTime Now() = 0;
};

}  // namespace norvella
