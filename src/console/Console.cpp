#include "console/Console.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace norvella {

namespace {
constexpr int64_t kTickMs = 1000;
constexpr int64_t kForever = std::numeric_limits<int64_t>::max();
}  // namespace

Console::Console(Face& face, PrinterPort& printer) : face_(face), port_(printer), printer_(printer) {
  port_.SetWaitHook([this] { PrinterWaitPass(); });
}

void Console::PrinterWaitPass() {
  ServeEvents();
  const int64_t now = face_.MonotonicMs();
  if (waitStartMs_ < 0) waitStartMs_ = now;
  if (printerWaiting_) printerWaiting_(now - waitStartMs_);
  face_.Present(screen_);
}

void Console::EndPrinterWait() {
  waitStartMs_ = -1;
  if (printerWaitOver_) printerWaitOver_();
}

void Console::AbandonPrintRun() {
  waitStartMs_ = -1;
  printer_.AbandonRun();
}

void Console::WatchPrinterWaits(std::function<void(int64_t waitedMs)> waiting, std::function<void()> over) {
  printerWaiting_ = std::move(waiting);
  printerWaitOver_ = std::move(over);
  waitStartMs_ = -1;
}

bool Console::TakeWaitingKey(std::string_view key) {
  const auto found = std::find(keys_.begin(), keys_.end(), key);
  if (found == keys_.end()) return false;
  keys_.erase(found);
  return true;
}

Console::~Console() {
  port_.SetWaitHook(nullptr);
}

void Console::ServeEvents() {
  ServeEvents(true);
}

void Console::ServeEvents(bool showTick) {
  face_.TakeKeys(keys_);
  if (tickHandler_ && face_.MonotonicMs() >= nextTickMs_) {
    // A tick that falls due again while its handler runs waits for the next boundary.
    nextTickMs_ += kTickMs;
    const int64_t now = face_.MonotonicMs();
    if (nextTickMs_ <= now) nextTickMs_ = now + kTickMs;
    tickHandler_();
    if (showTick || !keys_.empty()) face_.Present(screen_);
  }
  if (f1Handler_ && !keys_.empty() && (keys_.front() == kKeyF1 || keys_.front() == kKeyCtrlS)) {
    keys_.pop_front();
    auto handler = f1Handler_;
    handler();
  }
}

KeyString Console::ReadKey() {
  ServeEvents();
  if (keys_.empty()) {
    face_.Present(screen_);
    face_.WaitForKeys(keys_, tickHandler_ ? nextTickMs_ : kForever);
    // A wait that ended at the tick alone comes back empty, and its caller, calling
    // again, shows the screen before it sleeps: the tick and whatever the caller does
    // to the screen on the way (hiding the cursor the tick shows) reach the terminal
    // together, in one write, the cursor never seen between.
    ServeEvents(false);
  }
  if (keys_.empty()) return {};
  KeyString key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void Console::BeginPrintRun(PrintKind kind) {
  try {
    printer_.BeginRun(kind);
  } catch (const Failure& failure) {
    throw PrinterFailure(failure.what());
  }
  if (waitStartMs_ >= 0) EndPrinterWait();
}

void Console::EndPrintRun() {
  try {
    printer_.EndRun();
  } catch (const Failure& failure) {
    throw PrinterFailure(failure.what());
  }
  if (waitStartMs_ >= 0) EndPrinterWait();
}

bool Console::AwaitKeyUntil(int64_t deadlineMs) {
  const int64_t tickBefore = nextTickMs_;
  for (;;) {
    ServeEvents();
    if (!keys_.empty()) return true;
    // After a tick the caller puts back what the clock's handler changed (the cursor).
    if (nextTickMs_ != tickBefore || face_.MonotonicMs() >= deadlineMs) return false;
    face_.Present(screen_);
    face_.WaitForKeys(keys_, tickHandler_ ? std::min(nextTickMs_, deadlineMs) : deadlineMs);
  }
}

void Console::ArmTick(std::function<void()> handler) {
  tickHandler_ = std::move(handler);
  nextTickMs_ = face_.MonotonicMs() + kTickMs;
}

void Console::StopTick() {
  tickHandler_ = nullptr;
}

void Console::ArmF1(std::function<void()> handler) {
  f1Handler_ = std::move(handler);
}

void Console::DisarmF1() {
  f1Handler_ = nullptr;
}

std::string Console::MakeTimeString(const LocalTime& now) {
  int second = now.second + (now.millisecond >= 500 ? 1 : 0);
  int minute = now.minute;
  int hour = now.hour;
  if (second >= 60) {
    second -= 60;
    if (++minute >= 60) {
      minute -= 60;
      ++hour;
    }
  }
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
  return text;
}

std::string Console::MakeDateString(const LocalTime& now) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

}  // namespace norvella
