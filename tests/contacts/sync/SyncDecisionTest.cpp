// The decision table of a sync: every combination of a card and a file being the same,
// changed or absent since the last exchange, linked or new, agreeing or not.
#include <gtest/gtest.h>

#include "contacts/sync/SyncDecision.h"

namespace norvella {
namespace {

TEST(SyncDecision, EveryCase) {
  using S = SideState;
  using A = SyncAction;
  struct Case {
    bool linked;
    S card, file;
    bool agree;
    A action;
    bool reported;
  };
  const Case cases[] = {
      {true, S::kSame, S::kSame, false, A::kNothing, false},        // neither changed
      {true, S::kChanged, S::kSame, false, A::kWriteFile, false},   // changed here
      {true, S::kSame, S::kChanged, false, A::kUpdateCard, false},  // changed there
      {true, S::kChanged, S::kChanged, false, A::kConflict, true},  // both: the file's version a second card
      {true, S::kChanged, S::kChanged, true, A::kRecord, false},    // both, to the same: a cut-off run's end
      {true, S::kAbsent, S::kSame, false, A::kRemoveFile, false},   // deleted here
      {true, S::kSame, S::kAbsent, false, A::kDeleteCard, false},   // removed there
      {true, S::kAbsent, S::kChanged, false, A::kNewCard, true},    // deleted here, edited there: back
      {true, S::kChanged, S::kAbsent, false, A::kNewFile, true},    // edited here, removed there: back
      {true, S::kAbsent, S::kAbsent, false, A::kForget, false},     // gone on both sides
      {false, S::kChanged, S::kAbsent, false, A::kNewFile, false},  // new here
      {false, S::kAbsent, S::kChanged, false, A::kNewCard, false},  // new there
      {false, S::kChanged, S::kChanged, true, A::kRecord,
       false},  // the same contact, found by UID or content
      {false, S::kChanged, S::kChanged, false, A::kConflict, true},  // the same UID, different content
  };
  for (const Case& c : cases) {
    const SyncSides sides{c.linked, c.card, c.file, c.agree};
    const SyncAction action = DecideSync(sides);
    EXPECT_EQ(action, c.action) << "linked " << c.linked << " card " << int(c.card) << " file " << int(c.file)
                                << " agree " << c.agree;
    EXPECT_EQ(IsReported(sides, action), c.reported) << int(c.action);
  }
}

}  // namespace
}  // namespace norvella
