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
    SyncSides sides;
    sides.linked = c.linked, sides.card = c.card, sides.file = c.file, sides.agree = c.agree;
    const SyncDecision decision = DecideSync(sides);
    EXPECT_EQ(decision, (SyncDecision{c.action, SyncLeft::kNo}))
        << "linked " << c.linked << " card " << int(c.card) << " file " << int(c.file) << " agree "
        << c.agree;
    EXPECT_EQ(IsReported(sides, decision.action), c.reported) << int(c.action);
  }
}

// What the facts beyond the two sides make of a pair: a merge, a file of our own
// writing, a file that cannot be read, and export, which takes nothing in.
TEST(SyncDecision, TheCasesBeyondTheTwoSides) {
  using S = SideState;
  using A = SyncAction;
  using L = SyncLeft;
  struct Case {
    const char* what;
    bool linked;
    S card, file;
    bool merges, ourWriting, readable, exportOnly;
    SyncDecision decision;
  };
  // clang-format off
  const Case cases[] = {
      // what                                          linked card        file        merges ours  readable export
      {"both changed, different properties",           true,  S::kChanged, S::kChanged, true,  false, true,  false, {A::kWriteFile, L::kNo}},
      {"both changed, merging refused",                true,  S::kChanged, S::kChanged, false, false, true,  false, {A::kConflict, L::kNo}},
      {"unknown file of our own writing",              false, S::kChanged, S::kChanged, false, true,  true,  false, {A::kWriteFile, L::kNo}},
      {"changed there, unreadable",                    true,  S::kSame,    S::kChanged, false, false, false, false, {A::kNothing, L::kUnreadable}},
      {"new there, unreadable",                        false, S::kAbsent,  S::kChanged, false, false, false, false, {A::kNothing, L::kUnreadable}},
      {"conflict, unreadable",                         true,  S::kChanged, S::kChanged, false, false, false, false, {A::kNothing, L::kUnreadable}},
      {"changed here, file unreadable but unchanged",  true,  S::kChanged, S::kSame,    false, false, false, false, {A::kWriteFile, L::kNo}},
      {"export: changed there",                        true,  S::kSame,    S::kChanged, false, false, true,  true,  {A::kNothing, L::kChangedThere}},
      {"export: both changed",                         true,  S::kChanged, S::kChanged, false, false, true,  true,  {A::kNothing, L::kChangedThere}},
      {"export: removed there",                        true,  S::kSame,    S::kAbsent,  false, false, true,  true,  {A::kNothing, L::kRemovedThere}},
      {"export: changed there after a deletion here",  true,  S::kAbsent,  S::kChanged, false, false, true,  true,  {A::kNothing, L::kRevivedThere}},
      {"export: a file it did not write",              false, S::kAbsent,  S::kChanged, false, false, true,  true,  {A::kNothing, L::kNewThere}},
      {"export: changed here",                         true,  S::kChanged, S::kSame,    false, false, true,  true,  {A::kWriteFile, L::kNo}},
      {"export: deleted here",                         true,  S::kAbsent,  S::kSame,    false, false, true,  true,  {A::kRemoveFile, L::kNo}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SyncSides sides;
    sides.linked = c.linked, sides.card = c.card, sides.file = c.file;
    sides.merges = c.merges, sides.ourWriting = c.ourWriting, sides.readable = c.readable;
    sides.exportOnly = c.exportOnly;
    EXPECT_EQ(DecideSync(sides), c.decision) << c.what;
  }
}

}  // namespace
}  // namespace norvella
