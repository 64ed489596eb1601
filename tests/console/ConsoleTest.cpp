#include <gtest/gtest.h>

#include "console/Console.h"
#include "console/Keys.h"
#include "support/HeadlessFace.h"

namespace norvella {
namespace {

struct Rig {
  HeadlessFace face;
  CapturePort printer;
  Console console{face, printer};
};

// Reads keys until the script is used up.
std::vector<KeyString> ReadAll(Console& console) {
  std::vector<KeyString> keys;
  try {
    for (;;) {
      KeyString key = console.ReadKey();
      if (!key.empty()) keys.push_back(key);
    }
  } catch (const ScriptEnded&) {
  }
  return keys;
}

TEST(Console, ReadKeyDeliversKeyStringsInOrder) {
  Rig r;
  r.face.Type("a<Up><Enter>");
  EXPECT_EQ(ReadAll(r.console), (std::vector<KeyString>{"a", ExtendedKey(kScanUp), "\r"}));
}

TEST(Console, ReadKeyWithNothingWaitingReturnsEmptyAfterATick) {
  Rig r;
  int ticks = 0;
  r.console.ArmTick([&] { ++ticks; });
  r.face.Advance(1000);
  EXPECT_EQ(r.console.ReadKey(), "");
  EXPECT_EQ(ticks, 1);
}

TEST(Console, TickRunsOncePerSecondWhileKeysAreRead) {
  Rig r;
  std::vector<std::string> seen;
  r.console.ArmTick([&] { seen.push_back("tick"); });
  r.face.Type("a<tick>b<tick><tick>");
  r.face.Advance(500);  // half a second more: no tick
  try {
    for (;;) {
      KeyString key = r.console.ReadKey();
      if (!key.empty()) seen.push_back(key);
    }
  } catch (const ScriptEnded&) {
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "tick", "b", "tick", "tick"}));
  r.console.StopTick();
  r.face.Advance(5000);
  EXPECT_EQ(r.console.ReadKey(), "");
  EXPECT_EQ(seen.size(), 5u);
}

TEST(Console, ArmedF1RunsItsHandlerAndIsNeverReadAsAKey) {
  struct Abandoned {};
  Rig r;
  r.console.ArmF1([] { throw Abandoned{}; });
  r.face.Type("ab<F1>cd");
  EXPECT_EQ(r.console.ReadKey(), "a");  // keys typed before F1 come first
  EXPECT_EQ(r.console.ReadKey(), "b");
  EXPECT_THROW(r.console.ReadKey(), Abandoned);
  r.console.DisarmF1();
  EXPECT_EQ(r.console.ReadKey(), "c");  // what came after F1 waits for the next reader
}

TEST(Console, F1NotArmedIsAnOrdinaryKey) {
  Rig r;
  r.face.Type("<F1>");
  EXPECT_EQ(r.console.ReadKey(), std::string("\0\x3B", 2));
}

TEST(Console, ServeEventsRunsAnArmedF1AtTheFrontOfTheQueue) {
  struct Abandoned {};
  Rig r;
  bool ran = false;
  r.console.ArmF1([&] {
    ran = true;
    throw Abandoned{};
  });
  r.face.Type("<F1>");
  r.face.Advance(1);
  EXPECT_THROW(
      {
        r.console.ReadKey();  // the wait brings F1 in and serves it at once
      },
      Abandoned);
  EXPECT_TRUE(ran);
}

TEST(Console, ScreenIsShownBeforeEveryWait) {
  Rig r;
  r.console.WriteText("hello", false);
  r.face.Type("x");
  r.console.ReadKey();
  EXPECT_EQ(r.face.shown().RowText(1).substr(0, 5), "hello");
}

// A tick that ends a wait at a menu reaches the terminal together with what the menu
// does to the screen before it waits again: the cursor the tick shows is hidden again
// in the same frame, never shown on its own.
TEST(Console, AnIdleTickIsShownWithTheWaitThatFollows) {
  Rig r;
  r.face.KeepFrames();
  int ticks = 0;
  r.console.ArmTick([&] {
    ++ticks;
    r.console.PositionCursor({.row = 1, .column = 61, .visible = false});
    r.console.WriteText(std::to_string(ticks), false);
    r.console.PositionCursor({.row = 1, .column = 1, .visible = true});
  });
  r.face.Type("<tick><tick><tick>x");
  KeyString key;
  try {
    while (key.empty()) {
      r.console.PositionCursor({.visible = false});  // as a menu does on every pass
      key = r.console.ReadKey();
    }
  } catch (const ScriptEnded&) {
  }
  EXPECT_EQ(key, "x");
  EXPECT_EQ(ticks, 3);
  std::vector<std::string> clocks;
  for (const Screen& frame : r.face.frames()) {
    EXPECT_FALSE(frame.cursor().visible);
    const std::string clock = frame.RowText(1).substr(60, 1);
    if (clocks.empty() || clocks.back() != clock) clocks.push_back(clock);
  }
  EXPECT_EQ(clocks, (std::vector<std::string>{" ", "1", "2", "3"}));  // each tick shown before the next
}

TEST(Console, TimeStringRoundsToTheNearestSecondWithoutWrappingTheHour) {
  struct Case {
    LocalTime now;
    const char* time;
  };
  const Case cases[] = {
      {{1991, 6, 14, 9, 5, 7, 0}, "09:05:07"},      {{1991, 6, 14, 9, 5, 7, 499}, "09:05:07"},
      {{1991, 6, 14, 9, 5, 7, 500}, "09:05:08"},    {{1991, 6, 14, 12, 59, 59, 700}, "13:00:00"},
      {{1991, 6, 14, 23, 59, 59, 600}, "24:00:00"}, {{1991, 6, 14, 0, 0, 0, 400}, "00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(Console::MakeTimeString(c.now), c.time);
  EXPECT_EQ(Console::MakeDateString({2005, 1, 2, 0, 0, 0, 0}), "01-02-2005");
}

TEST(Random, SameSequenceEveryRunAndAlwaysBelowOne) {
  Random a, b;
  double sum = 0;
  for (int i = 0; i < 100000; ++i) {
    const float x = a.Next();
    ASSERT_EQ(x, b.Next());
    ASSERT_GE(x, 0.0f);
    ASSERT_LT(x, 1.0f);
    sum += x;
  }
  EXPECT_NEAR(sum / 100000, 0.5, 0.01);
}

}  // namespace
}  // namespace norvella
