/*
 * Plays a script of keys, clock steps, signals and actions to the program under test. The test
 * queues the steps beforehand, and each wait for keys consumes the front of the queue: a run of
 * keys together, or one step of another kind. Time moves only through clock steps, which advance
 * the monotonic and the calendar clock by the same amount. What the program shows or sounds is
 * recorded for the test to examine.
 */
#include "support/HeadlessFace.h"

#include <chrono>

#include "base/Ending.h"
#include "console/Keys.h"

namespace norvella {

// "a<tick>b" queues the keys of "a", a clock step of 1000 ms and the keys of "b". The text between
// ticks is parsed piece by piece, so ParseKeys never sees the "<tick>" mark, whose six characters
// are skipped.
void HeadlessFace::Type(std::string_view notation) {
  for (size_t at = 0; at < notation.size();) {
    const size_t tick = notation.find("<tick>", at);
    const size_t end = tick == std::string_view::npos ? notation.size() : tick;
    TypeKeys(ParseKeys(notation.substr(at, end - at)));
    if (tick == std::string_view::npos) break;
    Advance(1000);
    at = tick + 6;
  }
}

void HeadlessFace::TypeKeys(const std::vector<KeyString>& keys) {
  for (const auto& key : keys) script_.emplace_back(key);
}

void HeadlessFace::Advance(int64_t ms) {
  script_.emplace_back(ClockStep{ms});
}

void HeadlessFace::EndBySignal(int signal) {
  script_.emplace_back(SignalStep{signal});
}

void HeadlessFace::Do(std::function<void()> action) {
  script_.emplace_back(std::move(action));
}

void HeadlessFace::Present(const Screen& screen) {
  shown_ = screen;
  ++presents_;
  if (keepFrames_) frames_.push_back(screen);
}

// Leaves the queue alone: scripted keys are handed over only in WaitForKeys.
void HeadlessFace::TakeKeys(std::deque<KeyString>&) {}

void HeadlessFace::WaitForKeys(std::deque<KeyString>& keys, int64_t deadlineMs) {
  (void)deadlineMs;
  if (script_.empty()) throw ScriptEnded{};
  if (auto* step = std::get_if<ClockStep>(&script_.front())) {
    // A clock step returns with no keys added, so the caller must accept a wait that brings none.
    Move(step->ms);
    script_.pop_front();
    return;
  }
  if (auto* step = std::get_if<SignalStep>(&script_.front())) {
    // Copied out first, because `step` points into the entry that pop_front destroys.
    const int signal = step->signal;
    script_.pop_front();
    throw Terminated{signal, {}};
  }
  if (auto* step = std::get_if<std::function<void()>>(&script_.front())) {
    // Taken out of the queue before it runs, so the action may itself append steps, and one that
    // throws is not met again.
    const std::function<void()> action = std::move(*step);
    script_.pop_front();
    action();
    return;
  }
  // Keys typed one after the other arrive together, as typeahead does.
  while (!script_.empty() && std::holds_alternative<KeyString>(script_.front())) {
    keys.push_back(std::get<KeyString>(script_.front()));
    script_.pop_front();
  }
}

void HeadlessFace::Tone(int, int) {
  ++tones_;
}

// The calendar time is rebuilt from a day and the time within it, so carries reach the date: 14
// June 23:59:59.500 plus 1000 ms becomes 15 June 00:00:00.500.
void HeadlessFace::Move(int64_t ms) {
  using namespace std::chrono;
  monotonicMs_ += ms;
  const sys_days day = year_month_day{year{now_.year}, month{static_cast<unsigned>(now_.month)},
                                      std::chrono::day{static_cast<unsigned>(now_.day)}};
  const milliseconds inDay = hours{now_.hour} + minutes{now_.minute} + seconds{now_.second} +
                             milliseconds{now_.millisecond} + milliseconds{ms};
  const sys_time<milliseconds> then = day + inDay;
  const sys_days thenDay = floor<days>(then);
  const year_month_day date{thenDay};
  const hh_mm_ss<milliseconds> time{then - thenDay};
  now_ = LocalTime{static_cast<int>(date.year()),
                   static_cast<int>(static_cast<unsigned>(date.month())),
                   static_cast<int>(static_cast<unsigned>(date.day())),
                   static_cast<int>(time.hours().count()),
                   static_cast<int>(time.minutes().count()),
                   static_cast<int>(time.seconds().count()),
                   static_cast<int>(time.subseconds().count())};
}

}  // namespace norvella
