#include <gtest/gtest.h>

#include "screens/KeyChoice.h"
#include "support/HeadlessFace.h"

namespace norvella {
namespace {

struct Rig {
  HeadlessFace face;
  CapturePort printer;
  Console console{face, printer};
};

TEST(KeyChoice, TakesTheFirstKeyOfTheSetInEitherCaseAndDropsTheRest) {
  struct Case {
    const char* keys;
    const char* choices;
    char chosen;
  };
  const Case cases[] = {
      {"e", "ESPQ", 'E'},
      {"Q", "ESPQ", 'Q'},
      {"xy s", "ESPQ", 'S'},                      // other letters and the space are dropped
      {"<F1><Up><C-Left><Enter>p", "ESPQ", 'P'},  // so are extended keys and control keys
      {"éa", "KCA", 'A'},                         // a letter outside a-z is not upper-cased
      {"9<BS>d", "D12", 'D'},
      {"9a8", "012345678", '8'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig r;
    r.face.Type(c.keys);
    EXPECT_EQ(AwaitChoice(r.console, c.choices), c.chosen);
    EXPECT_TRUE(r.face.scriptDone());
    EXPECT_EQ(r.face.tones(), 0);
  }
}

TEST(KeyChoice, KeysAfterTheChoiceWaitForTheNextRead) {
  Rig r;
  r.face.Type("x1d2");
  EXPECT_EQ(AwaitChoice(r.console, "D12"), '1');
  EXPECT_EQ(AwaitChoice(r.console, "D12"), 'D');
  EXPECT_EQ(r.console.ReadKey(), "2");
}

// The tick shows the cursor; a wait that keeps it hidden hides it again before it next
// shows the screen, one that leaves it as it is does not.
TEST(KeyChoice, HidesTheCursorAgainOnEveryPassUnlessToldNot) {
  for (const ChoiceCursor mode : {ChoiceCursor::Hidden, ChoiceCursor::AsItIs}) {
    SCOPED_TRACE(mode == ChoiceCursor::Hidden ? "hidden" : "as it is");
    Rig r;
    r.console.ArmTick([&r] { r.console.PositionCursor({.visible = true}); });
    r.console.PositionCursor({.row = 25, .column = 24, .visible = false});
    r.face.Type("<tick>x");
    EXPECT_THROW(AwaitChoice(r.console, "012345678", mode), ScriptEnded);
    EXPECT_EQ(r.face.shown().cursor().visible, mode == ChoiceCursor::AsItIs);
    EXPECT_EQ(r.face.shown().cursor().row, 25);
    EXPECT_EQ(r.face.shown().cursor().column, 24);
  }
}

}  // namespace
}  // namespace norvella
