// The power-loss simulator: each change (a save, a delete, an edit, an import, a
// rollback) runs once in a real folder with its file calls logged; the log is replayed on
// a model of the folder, and at every call boundary the folder is cut as a kill leaves it
// (everything), as a power cut leaves it (only what was synced) and as seeded random
// power cuts leave it (whole writes, sectors, a length before its bytes). Each cut folder
// is written out fresh and the next start runs on it; that start is logged and cut in
// turn, one level further. After every start the data files are exactly as before the
// change or exactly as after it (after, once the change returned), the free-slot list
// names only marked records, and a power cut right after the start keeps what it showed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "storage/CardAdding.h"
#include "storage/FolderModel.h"
#include "storage/StorageTestSupport.h"
#include "storage/TrashFile.h"
#include "trash/Trash.h"

namespace norvella::testing {
namespace {

// The change's cuts, then the cuts of the start after them; a power cut after a start is
// one level further.
constexpr int kDeepest = 2;
constexpr uint32_t kSeed = 19;

// Folders for the states in turn, on a memory file system where there is one, so that
// the thousands of syncs cost nothing.
class Scratch {
 public:
  // An empty folder for the next state; the one before goes.
  std::string Fresh() {
    const std::string folder = base_.File(std::to_string(++made_));
    std::filesystem::remove_all(base_.File(std::to_string(made_ - 1)));
    std::filesystem::create_directory(folder);
    return folder;
  }

 private:
  MemoryFolder base_;
  int made_ = 0;
};

DataFiles DataOf(const std::map<std::string, std::string>& files) {
  const auto cards = files.find("vant.m");
  const auto list = files.find("vant.d");
  const auto trash = files.find("vant.t");
  return {cards == files.end() ? "" : cards->second, list == files.end() ? "" : list->second,
          trash == files.end() ? "" : trash->second};
}

// What is wrong with a free-slot file beside a card file, or "".
std::string ListFault(const DataFiles& files) {
  const int64_t count = static_cast<int64_t>(files.cards.size()) / kRecordSize;
  size_t start = 0;
  while (start < files.list.size()) {
    size_t end = files.list.find('\n', start);
    if (end == std::string::npos) end = files.list.size();
    const std::string line = files.list.substr(start, end - start);
    start = end + 1;
    const int64_t record = std::atoll(line.c_str());
    if (record < 1 || record > count ||
        files.cards.compare(static_cast<size_t>((record - 1) * kRecordSize), kLineLength, kDeletedLine) !=
            0) {
      return "the free-slot list names record \"" + line + "\", which is not marked deleted";
    }
  }
  return "";
}

class PowerLoss : public ::testing::Test {
 protected:
  // The folder every change starts from: six cards, records 2, 5 and 3 deleted, 3 on top,
  // and the card of record 3 in the trash.
  static std::map<std::string, std::string> StartFiles() {
    TrashEntry carr;
    carr.card = MakeCard({"Carr", "in the trash"});
    carr.time = 1'700'000'000;
    carr.record = 3;
    return {{"vant.m", CardFileBytes({"Abbott", "Deleted", "Deleted", "Dunn", "Deleted", "Fry"})},
            {"vant.d", " 2 \r\n 5 \r\n 3 \r\n"},
            {"vant.t", EncodeTrashEntry(carr)}};
  }

  // Runs `change` on the opened folder of `state` with its calls logged.
  std::vector<FileCall> Logged(FolderModel& state, const std::function<void(const std::string&)>& change,
                               DataFiles* after = nullptr) {
    const std::string folder = scratch_.Fresh();
    state.Materialize(folder);
    StartFileCallLog(folder);
    change(folder);
    std::vector<FileCall> calls = StopFileCallLog();
    if (after) *after = ReadDataFiles(folder);
    return calls;
  }

  // Cuts every boundary of `calls` replayed from `start`; `reported` is what the change
  // said it left, which holds once the last call is made.
  void CutAll(const FolderModel& start, const std::vector<FileCall>& calls, const DataFiles& reported,
              int depth, const std::string& trail) {
    FolderModel model = start;
    std::mt19937 random(kSeed + static_cast<uint32_t>(depth));
    const int randomCuts = depth == 1 ? 8 : 3;
    for (size_t k = 0; k <= calls.size(); ++k) {
      if (k > 0) model.Apply(calls[k - 1]);
      const std::optional<DataFiles> must = k == calls.size() ? std::optional(reported) : std::nullopt;
      const std::string at =
          trail + " cut after call " + std::to_string(k) + " of " + std::to_string(calls.size());
      Start(model.Killed(), must, depth, at + " by a kill");
      Start(model.PowerCut(CutKind::Durable, random), must, depth, at + " by a power cut");
      for (int r = 0; r < randomCuts; ++r) {
        Start(model.PowerCut(CutKind::RandomWrites, random), must, depth, at + " by a power cut (writes)");
        Start(model.PowerCut(CutKind::RandomSectors, random), must, depth, at + " by a power cut (sectors)");
        Start(model.PowerCut(CutKind::LengthFirst, random), must, depth, at + " by a power cut (lengths)");
      }
      if (HasFailure()) return;
    }
  }

  // The next start on a cut folder, checked, and cut in turn while not too deep.
  void Start(const FolderModel& cut, const std::optional<DataFiles>& must, int depth,
             const std::string& trail) {
    const std::string key =
        cut.Key() + "#" + std::to_string(depth) + (must ? "=" + must->cards + must->list + must->trash : "");
    ++cutsMade_;
    if (!seen_.insert(key).second) return;
    ++statesTried_;
    FolderModel state = cut;
    DataFiles shown;
    std::string trouble, keptDamaged;
    const std::vector<FileCall> calls = Logged(
        state,
        [&](const std::string& folder) {
          trouble = FailureOf([&] {
            Storage storage;
            OpenStorage(storage, folder);
          });
          if (std::filesystem::exists(folder + "/vant.t.damaged"))
            keptDamaged = ReadFile(folder + "/vant.t.damaged");
        },
        &shown);
    ASSERT_EQ(trouble, "") << trail << ": the program does not start";
    if (must) {
      ASSERT_TRUE(shown == *must) << trail << ": the start shows other files than the change reported";
    } else {
      ASSERT_TRUE(shown == before_ || shown == after_ || (between_ && shown == *between_))
          << trail << ": the files are neither before nor after";
    }
    if (!damagedEnd_.empty() && shown.trash != before_.trash) {
      ASSERT_NE(keptDamaged.find(damagedEnd_), std::string::npos)
          << trail << ": the trash's damaged end is in neither the trash nor vant.t.damaged";
    }
    ASSERT_EQ(ListFault(shown), "") << trail;
    // A power cut right after the start must show the same again.
    FolderModel started = state;
    for (const FileCall& call : calls) started.Apply(call);
    std::mt19937 unused;
    if (depth <= kDeepest)
      Start(started.PowerCut(CutKind::Durable, unused), shown, depth + 1, trail + ", then a power cut");
    if (HasFatalFailure()) return;
    if (depth < kDeepest && !calls.empty())
      CutAll(state, calls, shown, depth + 1, trail + ", then its start");
  }

  // Runs the change on `start` (the start folder unless given), then cuts it.
  void Simulate(const std::string& name, const std::function<void(const std::string&)>& change,
                std::optional<FolderModel> given = std::nullopt) {
    const auto began = std::chrono::steady_clock::now();
    FolderModel start = given ? *given : FolderModel::AtRest(startFiles_);
    before_ = DataOf(startFiles_);
    const std::vector<FileCall> calls = Logged(start, change, &after_);
    CutAll(start, calls, after_, 1, name);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    std::printf("%s: %zu calls, %d cuts, %d distinct states started in %lld ms\n", name.c_str(), calls.size(),
                cutsMade_, statesTried_, static_cast<long long>(took.count()));
  }

  Scratch scratch_;
  std::map<std::string, std::string> startFiles_ = StartFiles();  // a test may take one away
  DataFiles before_, after_;
  // A change that may stop between its two states as well (a damaged end moved aside).
  std::optional<DataFiles> between_;
  std::string damagedEnd_;  // the bytes that must stay in the trash or in vant.t.damaged
  std::set<std::string> seen_;
  int cutsMade_ = 0;     // folders cut, the same folder counted each time it comes
  int statesTried_ = 0;  // distinct folders started
};

void InStorage(const std::string& folder, const std::function<void(Storage&)>& change) {
  Storage storage;
  OpenStorage(storage, folder);
  change(storage);
}

TEST_F(PowerLoss, SaveIntoAFreedRecord) {
  Simulate("a save", [](const std::string& folder) {
    InStorage(folder, [](Storage& storage) { SaveNewCard(storage, MakeCard({"Carter"})); });
  });
}

// The card goes into the trash (an entry appended) before its record is marked.
TEST_F(PowerLoss, Delete) {
  Simulate("a delete", [](const std::string& folder) {
    InStorage(folder, [](Storage& storage) { DeleteCard(storage, 1); });
  });
}

// A merge: one record rewritten and another deleted into the trash under one journal.
TEST_F(PowerLoss, MergeOfTwoCards) {
  Simulate("a merge", [](const std::string& folder) {
    InStorage(folder, [](Storage& storage) {
      MergeCard(storage, 4, MakeCard({"Dunn", "Abbott's line"}), 1);
    });
  });
}

// The first card into a trash not there yet: the new file's name made durable too.
TEST_F(PowerLoss, DeleteIntoANewTrash) {
  startFiles_.erase("vant.t");
  Simulate("a delete into a new trash", [](const std::string& folder) {
    InStorage(folder, [](Storage& storage) { DeleteCard(storage, 4); });
  });
}

// Into the freed record 3 from the trash, the entry marked restored.
TEST_F(PowerLoss, RestoreFromTheTrash) {
  Simulate("a restore", [](const std::string& folder) {
    InStorage(folder, [](Storage& storage) {
      SaveCard(storage, MakeCard({"Carr", "in the trash"}), Target::Restored(1));
    });
  });
}

// An abandoned card: the trash alone changes.
TEST_F(PowerLoss, AbandonedCardIntoTheTrash) {
  Simulate("an abandoned card", [](const std::string& folder) {
    InStorage(folder,
              [](Storage& storage) { TrashCard(storage, MakeCard({"Gale"}), 0, TrashHow::Abandoned); });
  });
}

// Into a trash whose last entry was cut off: that end goes to vant.t.damaged, synced,
// before the trash is cut back and the card goes in under the journal.
TEST_F(PowerLoss, DeleteBehindADamagedEnd) {
  damagedEnd_ = "a cut entry";
  startFiles_["vant.t"] += damagedEnd_;
  between_ = DataOf(startFiles_);
  between_->trash.resize(kTrashEntrySize);
  Simulate("a delete behind a damaged end", [](const std::string& folder) {
    InStorage(folder, [](Storage& storage) { DeleteCard(storage, 1); });
  });
}

// A whole emptying of a trash with a damaged entry: its bytes go to vant.t.damaged,
// synced, before the emptied trash replaces the old one.
TEST_F(PowerLoss, WholeEmptyingWithADamagedEntry) {
  damagedEnd_ = startFiles_["vant.t"];
  damagedEnd_[600] = '#';
  startFiles_["vant.t"] += damagedEnd_;
  Simulate("a whole emptying with a damaged entry", [](const std::string& folder) {
    InStorage(folder, [](Storage& storage) { EmptyTrash(storage, std::nullopt, 1'700'000'000); });
  });
  EXPECT_EQ(after_.trash, "");
}

TEST_F(PowerLoss, EditOverItsOwnRecord) {
  Simulate("an edit", [](const std::string& folder) {
    InStorage(folder, [](Storage& storage) { SaveCard(storage, MakeCard({"Dunne"}), Target::Over(4)); });
  });
}

// The program's edit with the lock taken for the change alone: the record checked under
// it, and the card over its record while it holds what the form began with.
void EditAsTheProgram(const std::string& folder, const Card& startedFrom) {
  Storage storage;
  OpenStorage(storage, folder);
  storage.cardFile.Unlock();
  SaveEditedCard(storage, MakeCard({"Dunne"}), 4, startedFrom);
}

TEST_F(PowerLoss, EditWithTheLockTakenForTheChange) {
  Simulate("an edit with the lock for the change",
           [](const std::string& folder) { EditAsTheProgram(folder, MakeCard({"Dunn"})); });
  EXPECT_EQ(after_.cards, CardFileBytes({"Abbott", "Deleted", "Deleted", "Dunne", "Deleted", "Fry"}));
}

// Record 4 no longer holds what the form began with: the card goes into the freed record
// 3 as a new card, and record 4 stays as the other run left it.
TEST_F(PowerLoss, EditOfARecordChangedMeanwhile) {
  Simulate("an edit of a record changed meanwhile",
           [](const std::string& folder) { EditAsTheProgram(folder, MakeCard({"Dunn before the sync"})); });
  EXPECT_EQ(after_.cards, CardFileBytes({"Abbott", "Deleted", "Dunne", "Dunn", "Deleted", "Fry"}));
  EXPECT_EQ(after_.list, " 2 \r\n 5 \r\n");
}

// Two freed records taken, one left on the rewritten list.
TEST_F(PowerLoss, ImportIntoFreedRecords) {
  Simulate("an import into freed records", [](const std::string& folder) {
    AddCards({MakeCard({"Evans"}), MakeCard({"Grant"})}, folder + "/vant.m", folder + "/vant.d");
  });
}

TEST_F(PowerLoss, ImportIntoFreedRecordsAndTheEnd) {
  Simulate("an import into freed records and the end", [](const std::string& folder) {
    AddCards({MakeCard({"Evans"}), MakeCard({"Grant"}), MakeCard({"Hall"}), MakeCard({"Irwin"})},
             folder + "/vant.m", folder + "/vant.d");
  });
}

// An import that adds into the freed records and on the end, and updates two cards the
// file held: their old bytes go into a journal that takes the first one's place whole.
TEST_F(PowerLoss, ImportThatUpdatesAndAdds) {
  Simulate("an import that updates and adds", [](const std::string& folder) {
    CardAdder adder(folder + "/vant.m", folder + "/vant.d");
    for (const char* name : {"Evans", "Grant", "Hall", "Irwin"}) adder.Add(MakeCard({name}));
    adder.Update(1, MakeCard({"Abbott", "updated"}));
    adder.Update(6, MakeCard({"Fry", "updated"}));
    adder.Update(7, MakeCard({"Hall", "updated"}));
    adder.Finish();
  });
  EXPECT_EQ(after_.cards.substr(0, 6), "Abbott");
  EXPECT_EQ(after_.cards.substr(kRecordSize * 5 + kLineLength, 7), "updated");
}

// The change is the rollback itself: the start after an import killed just before its
// journal went, when both records and the list had been rewritten.
TEST_F(PowerLoss, RollbackOfAKilledImport) {
  FolderModel start = FolderModel::AtRest(StartFiles());
  DataFiles imported;
  const std::vector<FileCall> calls = Logged(
      start,
      [](const std::string& folder) {
        AddCards({MakeCard({"Evans"}), MakeCard({"Grant"})}, folder + "/vant.m", folder + "/vant.d");
      },
      &imported);
  FolderModel killed = start;
  for (const FileCall& call : calls) {
    if (call.kind == FileCall::Kind::Remove && call.name == "vant.m-journal") break;
    killed.Apply(call);
  }
  killed = killed.Killed();
  ASSERT_TRUE(killed.Files().contains("vant.m-journal"));
  ASSERT_TRUE(DataOf(killed.Files()) == imported);
  Simulate(
      "a rollback",
      [](const std::string& folder) {
        Storage storage;
        OpenStorage(storage, folder);
      },
      killed);
  EXPECT_TRUE(after_ == before_);
}

}  // namespace
}  // namespace norvella::testing
