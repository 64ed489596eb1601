// The program open beside other writers of the same cards (a sync, an import, another
// copy): it holds the card file's lock only for a change, reads what they changed, and
// never writes a card over one they changed meanwhile. The other writer here is a
// Storage of the test's own, opened and closed as a command opens it, at a step of the
// headless script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screens/MainScreen.h"
#include "storage/StorageTestSupport.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::FailureOf;
using testing::MakeCard;
using testing::OpenStorage;
using testing::ReadFile;
using testing::Record;
using testing::TestProgram;
using testing::WriteFile;

// The other writer: the folder's cards opened as a command opens them (the lock held
// until the end of `change`).
void AsAnotherRun(const TestProgram& p, const std::function<void(Storage&)>& change) {
  Storage other;
  OpenStorage(other, p.folder.path());
  change(other);
}

std::string Bar(std::string text) {
  text.resize(80, ' ');
  return text;
}

std::string MenuBar() {
  return "E)nter   S)earch   P)rint   Q)uit" + std::string(35, ' ') + "v1.0" + std::string(8, ' ');
}

std::unique_ptr<TestProgram> ProgramOn(const std::vector<std::string>& records,
                                       const std::string& list = "") {
  auto p = std::make_unique<TestProgram>();
  std::string bytes;
  for (const std::string& record : records) bytes += record;
  WriteFile(p->File("vant.m"), bytes);
  WriteFile(p->File("vant.d"), list);
  return p;
}

// An edit of Bert (record 2) with another run's change made while the form is open: the
// typed card goes over its record only when the record still holds what the form began
// with, else in as a new card, with the bar saying which.
TEST(SharedCards, AnEditSavedOverWhatAnotherRunChangedMeanwhile) {
  const std::string anna = Record({"Anna"}), bert = Record({"Bert"}), carla = Record({"Carla"});
  const std::string typed = Record({"Bert", "New Line 2"});
  const std::string synced = Record({"Bert", "", "", "", "", "", "", "", "Mobile 0800 111"});
  const std::string deleted = Record({"Deleted"});
  struct Case {
    const char* what;
    std::function<void(Storage&)> meanwhile;
    std::string cards;  // the card file after F1
    std::string list;   // the free-slot file after F1
    std::string bar;    // row 25 just after F1
  };
  const Case cases[] = {
      {"nothing", [](Storage&) {}, anna + typed + carla, "", ""},
      {"another card changed",
       [](Storage& s) {
         SaveCard(s, MakeCard({"Carla", "Hill Road"}), Target::Over(3));
       },
       anna + typed + Record({"Carla", "Hill Road"}), "", ""},
      {"the card changed",
       [&](Storage& s) {
         SaveCard(s, MakeCard({"Bert", "", "", "", "", "", "", "", "Mobile 0800 111"}), Target::Over(2));
       },
       anna + synced + carla + typed, "", kChangedMeanwhile},
      // The freed record is the top of the list the other run left: the typed card takes
      // it as a new card, and the list no longer names it.
      {"the card deleted", [](Storage& s) { DeleteCard(s, 2, TrashHow::DeletedBySync); },
       anna + typed + carla, "", kFreedMeanwhile},
      {"the card deleted and another added after it",
       [](Storage& s) {
         DeleteCard(s, 2, TrashHow::DeletedBySync);
         SaveCard(s, MakeCard({"Dora"}), Target::NewCard());
       },
       anna + Record({"Dora"}) + carla + typed, "", kChangedMeanwhile},
      {"another card deleted", [](Storage& s) { DeleteCard(s, 1); }, deleted + typed + carla, " 1 \r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = ProgramOn({anna, bert, carla});
    std::string bar;
    p->face.Type("sBert<Enter>ke<Down>New Line 2");
    p->face.Do([&] { AsAnotherRun(*p, c.meanwhile); });
    p->face.Type("<F1>");
    p->face.Do([&] { bar = p->Row(25); });
    p->face.Type("x");
    EXPECT_TRUE(p->Run());
    EXPECT_EQ(ReadFile(p->File("vant.m")), c.cards);
    EXPECT_EQ(ReadFile(p->File("vant.d")), c.list);
    EXPECT_EQ(bar, c.bar.empty() ? MenuBar() : Bar(c.bar)) << p->Dump();
    // The moment ends with the next key, and the menu's keys come back.
    EXPECT_EQ(p->Row(25), MenuBar());
  }
}

// A card saved as new after its record was freed is a live card the free-slot list
// must not name: the next new card goes elsewhere, never over it.
TEST(SharedCards, TheNextNewCardNeverTakesTheRecordAnEditRefilled) {
  const auto p = ProgramOn({Record({"Anna"}), Record({"Bert"})});
  p->face.Type("sBert<Enter>ke<Down>Kept");
  p->face.Do([&] { AsAnotherRun(*p, [](Storage& s) { DeleteCard(s, 2, TrashHow::DeletedBySync); }); });
  p->face.Type("<F1>x");  // x ends the moment and is passed over by the menu
  p->face.Type("eZoe<F1>");
  EXPECT_TRUE(p->Run());
  EXPECT_EQ(ReadFile(p->File("vant.m")), Record({"Anna"}) + Record({"Bert", "Kept"}) + Record({"Zoe"}));
  EXPECT_EQ(ReadFile(p->File("vant.d")), "");
}

// A record another run freed (or took) is seen at the next change: the list is read
// again under the lock, so a new card fills what the other run freed and never what it
// filled.
TEST(SharedCards, ANewCardFollowsTheListAnotherRunChanged) {
  struct Case {
    const char* what;
    std::function<void(Storage&)> meanwhile;
    std::string cards;
  };
  const Case cases[] = {
      {"a card freed", [](Storage& s) { DeleteCard(s, 1); },
       Record({"Zoe"}) + Record({"Deleted"}) + Record({"Carla"})},
      {"the freed record taken", [](Storage& s) { SaveCard(s, MakeCard({"Dora"}), Target::NewCard()); },
       Record({"Anna"}) + Record({"Dora"}) + Record({"Carla"}) + Record({"Zoe"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = ProgramOn({Record({"Anna"}), Record({"Deleted"}), Record({"Carla"})}, " 2 \r\n");
    p->face.Type("eZoe");
    p->face.Do([&] { AsAnotherRun(*p, c.meanwhile); });
    p->face.Type("<F1>");
    EXPECT_TRUE(p->Run());
    EXPECT_EQ(ReadFile(p->File("vant.m")), c.cards);
    // Whatever is left on the list is a deleted record, named once.
    Storage after;
    OpenStorage(after, p->folder.path());
    for (int64_t record : after.freeSlots.entries()) {
      Card card;
      after.cardFile.Read(record, card);
      EXPECT_TRUE(card.IsDeleted()) << "record " << record;
    }
  }
}

// D acts on the card as the record holds it: a card changed since it was shown is shown
// again as it is now and the delete is asked for again; a card deleted meanwhile is told.
TEST(SharedCards, ADeleteOfACardChangedMeanwhileAsksAgain) {
  const std::string anna = Record({"Anna"}), bert = Record({"Bert"});
  const auto p = ProgramOn({anna, bert});
  std::string bar, line2, cardsAtAsk;
  p->face.Type("sBert<Enter>k");
  p->face.Do([&] {
    AsAnotherRun(*p, [](Storage& s) { SaveCard(s, MakeCard({"Bert", "Synced"}), Target::Over(2)); });
  });
  p->face.Type("d");
  p->face.Do([&] {
    bar = p->Row(25, 1, 24);
    line2 = p->Row(10, 17, 6);
    cardsAtAsk = ReadFile(p->File("vant.m"));
  });
  p->face.Type("d");
  EXPECT_TRUE(p->Run());
  EXPECT_EQ(bar, "E)dit   D)elete   A)bort");
  EXPECT_EQ(line2, "Synced");
  EXPECT_EQ(cardsAtAsk, anna + Record({"Bert", "Synced"}));
  EXPECT_EQ(ReadFile(p->File("vant.m")), anna + Record({"Deleted", "Synced"}));
  EXPECT_EQ(ReadFile(p->File("vant.d")), " 2 \r\n");

  const auto q = ProgramOn({anna, bert});
  q->face.Type("sBert<Enter>k");
  q->face.Do([&] { AsAnotherRun(*q, [](Storage& s) { DeleteCard(s, 2, TrashHow::DeletedBySync); }); });
  q->face.Type("d");
  EXPECT_TRUE(q->Run());
  EXPECT_EQ(q->Row(25), Bar("The card was deleted by sync meanwhile"));
  EXPECT_EQ(ReadFile(q->File("vant.d")), " 2 \r\n");  // deleted once, listed once
}

// K and E read the card again: a card changed while it was on review is shown as it is
// now, and the form opens on that, not on what the scan found.
TEST(SharedCards, KeepAndEditReadTheCardAgain) {
  const std::string synced = Record({"Bert", "Synced"});
  struct Case {
    const char* what;
    const char* before;  // keys before the other run's change
    const char* after;   // keys after it
    const char* bar;     // the first 26 columns of row 25 at the end
  };
  const Case cases[] = {
      {"changed on review, then K", "sBert<Enter>", "k", "K)eep   C)ontinue   A)bort"},
      {"changed on the action bar, then E", "sBert<Enter>k", "e", "E)dit   D)elete   A)bort  "},
      {"changed, K, then K and E again", "sBert<Enter>", "kke", "F1-Save   ESC-Abort       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = ProgramOn({Record({"Anna"}), Record({"Bert"})});
    p->face.Type(c.before);
    p->face.Do([&] {
      AsAnotherRun(*p, [](Storage& s) { SaveCard(s, MakeCard({"Bert", "Synced"}), Target::Over(2)); });
    });
    p->face.Type(c.after);
    EXPECT_TRUE(p->Run());
    EXPECT_EQ(p->Row(25, 1, 26), c.bar) << p->Dump();
    EXPECT_EQ(p->Row(10, 17, 6), "Synced") << p->Dump();
    EXPECT_EQ(p->program.currentCard.bytes, MakeCard({"Bert", "Synced"}).bytes);
  }
}

// A card changed so that the text found is on its other side now: shown again, the
// review turns to the side that holds it, with the text marked.
TEST(SharedCards, ACardShownAgainTurnsToTheSideWithTheText) {
  const auto p = ProgramOn({Record({"Anna"}), Record({"Bert"})});
  p->face.Type("sBert<Enter>");
  p->face.Do([&] {
    AsAnotherRun(*p, [](Storage& s) {
      SaveCard(s, MakeCard({"Hall", "", "", "", "", "", "", "", "Ask for Bert"}), Target::Over(2));
    });
  });
  p->face.Type("k");
  EXPECT_TRUE(p->Run());
  EXPECT_EQ(p->program.currentSide, Side::Back);
  EXPECT_EQ(p->Row(9, 17, 12), "Ask for Bert");
  EXPECT_EQ(p->CellAt(9, 25).back, Colour::Cyan);  // the B of Bert, marked
  EXPECT_EQ(p->Row(25, 1, 26), "K)eep   C)ontinue   A)bort");
}

// A card deleted by another run while the review shows it is told, and the search goes
// on to the next hit.
TEST(SharedCards, KeepOnACardDeletedMeanwhileGoesOnToTheNextHit) {
  const auto p = ProgramOn({Record({"Bert One"}), Record({"Bert Two"})});
  std::string told;
  p->face.Type("sBert<Enter>");
  p->face.Do([&] { AsAnotherRun(*p, [](Storage& s) { DeleteCard(s, 1, TrashHow::DeletedBySync); }); });
  p->face.Type("k");
  p->face.Do([&] { told = p->Row(25); });
  p->face.Advance(5000);
  EXPECT_TRUE(p->Run());
  EXPECT_EQ(told, Bar("The card was deleted by sync meanwhile"));
  EXPECT_EQ(p->program.currentRecord, 2);
  EXPECT_EQ(p->Row(25, 1, 26), "K)eep   C)ontinue   A)bort");
}

// D while another run holds the cards past the wait: the card stays, the bar says why
// for a moment, and the program goes on at the main menu. E on a card deleted meanwhile
// is told the same way, and no form opens.
TEST(SharedCards, ADeleteThatCannotHaveTheLockAndAnEditOfAFreedCard) {
  const auto p = ProgramOn({Record({"Anna"}), Record({"Bert"})});
  p->program.storage.lockWaitMs = 20;
  auto holder = std::make_shared<Storage>();
  std::string told;
  p->face.Type("sBert<Enter>k");
  p->face.Do([&] { OpenStorage(*holder, p->folder.path()); });
  p->face.Type("d");
  p->face.Do([&] {
    told = p->Row(25);
    holder.reset();
  });
  p->face.Type("x");
  EXPECT_TRUE(p->Run());
  std::string expected =
      p->File("vant.m") +
      ": another run of NORVELLA (a sync, an import) is changing the cards; try again; the "
      "card was not deleted";
  if (expected.size() > 80) expected = expected.substr(0, 77) + "...";
  EXPECT_EQ(told, Bar(expected));
  EXPECT_EQ(ReadFile(p->File("vant.m")), Record({"Anna"}) + Record({"Bert"}));
  EXPECT_EQ(p->Row(25), MenuBar());

  const auto q = ProgramOn({Record({"Anna"}), Record({"Bert"})});
  q->face.Type("sBert<Enter>k");
  q->face.Do([&] { AsAnotherRun(*q, [](Storage& s) { DeleteCard(s, 2, TrashHow::DeletedBySync); }); });
  q->face.Type("e");
  q->face.Do([&] { told = q->Row(25); });
  q->face.Type("x");
  EXPECT_TRUE(q->Run());
  EXPECT_EQ(told, Bar("The card was deleted by sync meanwhile"));
  EXPECT_EQ(q->Row(25), MenuBar());
  EXPECT_EQ(q->program.editMode, EditMode::NewCard);
}

// The counter follows the card file while the menu waits: the tick draws it again.
TEST(SharedCards, TheMenuCounterFollowsTheFile) {
  const auto p = ProgramOn({Record({"Anna"})});
  std::string before;
  p->face.Do([&] {
    before = p->Row(23, 77, 4);
    AsAnotherRun(*p, [](Storage& s) {
      SaveCard(s, MakeCard({"Bert"}), Target::NewCard());
      SaveCard(s, MakeCard({"Carla"}), Target::NewCard());
    });
  });
  p->face.Type("<tick>");
  EXPECT_TRUE(p->Run());
  EXPECT_EQ(before, "***1");
  EXPECT_ROW(*p, 23, 77, "***3");
  EXPECT_EQ(p->CellAt(23, 80).fore, Colour::Blue);
  EXPECT_FALSE(p->cursor().visible);
}

// Between its changes the program holds no lock: a command opens the cards at once. While
// another run holds them past the wait, F1 fails with the form kept open, and F1 again
// saves once they are free.
TEST(SharedCards, TheLockIsHeldOnlyForAChange) {
  const auto p = ProgramOn({Record({"Anna"})});
  p->program.storage.lockWaitMs = 30;
  auto holder = std::make_shared<Storage>();
  std::string openedBeside, bar;
  p->face.Type("eSmith");
  p->face.Do([&] { openedBeside = FailureOf([&] { OpenStorage(*holder, p->folder.path()); }); });
  p->face.Type("<F1>");
  p->face.Do([&] {
    bar = p->Row(25);
    holder.reset();
  });
  p->face.Type("<F1>");
  EXPECT_TRUE(p->Run());
  EXPECT_EQ(openedBeside, "");
  std::string expected =
      "F1-Retry  ESC-Abort  " + p->File("vant.m") +
      ": another run of NORVELLA (a sync, an import) is changing the cards; try again; the "
      "card was not saved";
  if (expected.size() > 80) expected = expected.substr(0, 77) + "...";
  EXPECT_EQ(bar, Bar(expected));
  EXPECT_EQ(ReadFile(p->File("vant.m")), Record({"Anna"}) + Record({"Smith"}));
  EXPECT_EQ(p->Row(25), MenuBar());
}

// Two copies in one folder both run: each takes the lock for its own changes and reads
// the list again under it, so neither writes over a card of the other.
TEST(SharedCards, TwoCopiesInOneFolder) {
  const auto first = ProgramOn({Record({"Deleted"})}, " 1 \r\n");
  TestProgram second;
  second.program.cardFileName = first->File("vant.m");
  second.program.freeSlotFileName = first->File("vant.d");
  bool secondRan = false;
  first->face.Type("eAnna");
  first->face.Do([&] {
    // The second starts while the first has a card in its form, and saves first.
    second.face.Type("eBert<F1>");
    secondRan = second.Run();
  });
  first->face.Type("<F1>");
  EXPECT_TRUE(first->Run());
  EXPECT_TRUE(secondRan);
  EXPECT_EQ(ReadFile(first->File("vant.m")), Record({"Bert"}) + Record({"Anna"}));
  EXPECT_EQ(ReadFile(first->File("vant.d")), "");
}

// A new card folder is told on the bar for a moment, the home folder as "~"; a folder
// that had its cards is not.
TEST(SharedCards, ANewCardFolderIsTold) {
  const char* home = std::getenv("HOME");
  const std::string savedHome = home == nullptr ? "" : home;
  struct Case {
    const char* what;
    bool filesThere;
    std::string home;   // "" for the folder itself
    const char* shown;  // after "New card files in ", "~" for the home folder
  };
  const Case cases[] = {
      {"below the home folder", false, "parent", "~/"},
      {"the home folder itself", false, "", "~"},
      {"outside the home folder", false, "/nowhere", "/"},
      {"files there already", true, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram p;
    if (c.filesThere) {
      WriteFile(p.File("vant.m"), "");
      WriteFile(p.File("vant.d"), "");
    }
    const std::string folder = p.folder.path();
    const std::string parent = folder.substr(0, folder.rfind('/'));
    const std::string homeNow = c.home == "parent" ? parent + "/" : c.home.empty() ? folder : c.home;
    ::setenv("HOME", homeNow.c_str(), 1);
    std::string told;
    p.face.Do([&] { told = p.Row(25); });
    p.face.Advance(kMenuMomentMs);
    EXPECT_TRUE(p.Run());
    ::setenv("HOME", savedHome.c_str(), 1);
    std::string expected;
    if (c.shown == nullptr) {
      expected = MenuBar();
    } else if (std::string(c.shown) == "~/") {
      expected = Bar("New card files in ~" + folder.substr(parent.size()));
    } else if (std::string(c.shown) == "~") {
      expected = Bar("New card files in ~");
    } else {
      expected = Bar("New card files in " + folder);
    }
    EXPECT_EQ(told, expected);
    EXPECT_EQ(p.Row(25), MenuBar());  // the moment passes by itself
  }
}

}  // namespace
}  // namespace norvella
