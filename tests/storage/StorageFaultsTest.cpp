// Storage under faults made for real: a full disk (a small tmpfs), the file size limit
// (RLIMIT_FSIZE in a child) and a child killed at random moments while it saves and
// deletes. After each fault the files must be as they were before the failed write,
// every record old or new, and the free-slot list must name no live card.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

#include "base/Failure.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

void SaveNew(Storage& state, std::string_view line1) {
  SaveNewCard(state, MakeCard({line1}));
}

// Fills what is left of the disk with a file of its own.
void FillDisk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  for (;;) {
    const ssize_t put = ::write(fd, block.data(), block.size());
    if (put <= 0) break;
  }
  ::close(fd);
}

// A sequence on a full disk: every step either completes or fails with a message naming
// the file, with "vant.m" and "vant.d" exactly as before the failed write.
TEST(StorageFaults, FullDisk) {
  SmallDisk disk(64);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const std::string cardPath = disk.path() + "/vant.m";
  const std::string listPath = disk.path() + "/vant.d";
  std::string cards = CardFileBytes({"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"});
  WriteFile(cardPath, cards);
  Storage state;
  OpenStorage(state, disk.path());
  DeleteCard(state, 4);
  DeleteCard(state, 9);
  cards.replace(3 * 768, 48, kDeletedLine);
  cards.replace(8 * 768, 48, kDeletedLine);

  struct Step {
    const char* what;
    std::function<void()> action;
    std::string failure;     // empty: the step completes
    std::string cardsAfter;  // what "vant.m" holds afterwards
    const char* listAfter;   // what "vant.d" holds afterwards
  };
  std::string reused9 = cards;
  reused9.replace(8 * 768, 768, Record({"into 9"}));
  std::string reused4 = reused9;
  reused4.replace(3 * 768, 768, Record({"into 4"}));
  std::string mergedInto1 = reused4;
  mergedInto1.replace(0, 768, Record({"c1", "c2's line"}));
  // Each failure says what was kept. With no room for the journal the changes go ahead
  // without it, in their safe order.
  const Step steps[] = {
      // The card is in record 9 before its slot leaves the list; the slot leaves by
      // cutting the list's last line off, which needs no room on the disk.
      {"reuse 9", [&] { SaveNew(state, "into 9"); }, "", reused9, " 4 \r\n"},
      // An empty list needs no room for its file.
      {"reuse 4", [&] { SaveNew(state, "into 4"); }, "", reused4, ""},
      // The append stops part-way and is cut back to whole records.
      {"append", [&] { SaveNew(state, "appended"); },
       cardPath + ": No space left on device; the card was not saved", reused4, ""},
      // The list is written before the mark, so a list that cannot be written leaves the
      // record unmarked, and a later delete can still free it.
      {"delete 1", [&] { DeleteCard(state, 1); },
       listPath + ": No space left on device; the card was not deleted", reused4, ""},
      // A merge without room for the journal: the other card into the trash, then the
      // merged card; the list that cannot take the other's record leaves it live, and
      // the message says which card holds what.
      {"merge 2 into 1",
       [&] {
         MergeCard(state, 1, MakeCard({"c1", "c2's line"}), 2);
       },
       listPath + ": No space left on device; record 1 holds the merged card, record 2 is still there",
       mergedInto1, ""},
  };
  int fills = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Whatever the last step freed is taken again, so that every step meets a full disk.
    FillDisk(disk.path() + "/filler" + std::to_string(++fills));
    EXPECT_EQ(FailureOf(s.action), s.failure);
    EXPECT_EQ(ReadFile(cardPath), s.cardsAfter);
    EXPECT_EQ(ReadFile(listPath), s.listAfter);
    EXPECT_FALSE(FileExists(listPath + ".new"));
    EXPECT_FALSE(FileExists(cardPath + "-journal"));
    EXPECT_EQ(state.Count(), 10);
  }
  // The next run finds the list as the disk has it.
  Storage next;
  state.cardFile.Close();
  OpenStorage(next, disk.path());
  EXPECT_EQ(next.Count(), 10);
  EXPECT_TRUE(next.freeSlots.Empty());
}

// The same faults through the file size limit: the child ignores SIGXFSZ, so the write
// that crosses the limit fails with EFBIG.
TEST(StorageFaults, FileSizeLimit) {
  struct Case {
    const char* what;
    int live;             // records 1..live hold cards
    int freed;            // the records after them are deleted and on the list
    rlim_t limit;         // bytes
    bool deleteCard;      // else store a new card
    const char* failure;  // after the folder
  };
  const Case cases[] = {
      {"append crosses the limit", 3, 0, 3 * 768 + 100, false,
       "vant.m: File too large; the card was not saved"},
      // The trash's 1024-byte entry fits; the list, 1287 bytes already, cannot grow.
      {"list rewrite crosses the limit", 1, 199, 1100, true,
       "vant.d: File too large; the card was not deleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    std::vector<std::string> lines;
    std::vector<int64_t> freed;
    for (int n = 1; n <= c.live; ++n) lines.push_back("live " + std::to_string(n));
    for (int n = 1; n <= c.freed; ++n) {
      lines.push_back(kDeletedLine);
      freed.push_back(c.live + n);
    }
    std::string cards = CardFileBytes(lines);
    WriteFile(folder.File("vant.m"), cards);
    WriteFile(folder.File("vant.d"), FreeSlots::Format(freed));

    const ChildOutcome outcome = RunInChild([&](int) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {c.limit, c.limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
      Storage state;
      OpenStorage(state, folder.path());
      if (c.deleteCard) {
        DeleteCard(state, 1);
      } else {
        SaveNew(state, "new card");
      }
    });
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.report, folder.File(c.failure));
    EXPECT_EQ(ReadFile(folder.File("vant.m")), cards);
    EXPECT_EQ(ReadFile(folder.File("vant.d")), FreeSlots::Format(freed));
    EXPECT_FALSE(FileExists(folder.File("vant.d.new")));
    if (c.deleteCard) {
      EXPECT_EQ(ReadFile(folder.File("vant.t")), "");  // the entry cut off again
    }
  }
}

// Card k: line 1 "card k", every other line names k and its line, so that a record
// torn between two cards cannot pass for either.
std::string CardBytes(int64_t serial, bool deleted) {
  Card card;
  card.SetLine(1, deleted ? kDeletedLine : "card " + std::to_string(serial));
  for (int n = 2; n <= kCardLines; ++n) {
    card.SetLine(n, "card " + std::to_string(serial) + " line " + std::to_string(n));
  }
  return std::string(card.bytes.data(), kRecordSize);
}

struct RecordState {
  int64_t serial;
  bool deleted;
};

struct Operation {
  char kind = 0;  // N new card, E edit, D delete
  int64_t record = 0;
  int64_t serial = 0;
};

void Apply(const Operation& op, std::vector<RecordState>& model) {
  if (op.record > static_cast<int64_t>(model.size())) model.resize(op.record);
  RecordState& r = model[op.record - 1];
  if (op.kind == 'D') {
    r.deleted = true;
  } else {
    r = {op.serial, false};
  }
}

// The child: new cards, edits and deletes in a loop, each announced before it starts
// ("B kind record serial") and confirmed when it has returned ("E").
[[noreturn]] void SaveAndDeleteForever(const std::string& folder, unsigned seed, int64_t serial,
                                       int reportFd) {
  Storage state;
  OpenStorage(state, folder);
  std::mt19937 random(seed);
  for (;;) {
    Operation op{'N', 0, ++serial};
    const int64_t count = state.cardFile.Count();
    if (count > 0 && random() % 2 == 0) {
      op.record = 1 + static_cast<int64_t>(random() % count);
      Card card;
      state.cardFile.Read(op.record, card);
      if (!card.IsDeleted()) op.kind = random() % 3 == 0 ? 'E' : 'D';
    }
    if (op.kind == 'N') op.record = state.freeSlots.Empty() ? count + 1 : state.freeSlots.Top();
    std::ostringstream begin;
    begin << "B " << op.kind << ' ' << op.record << ' ' << op.serial << '\n';
    Report(reportFd, begin.str());
    if (op.kind == 'D') {
      DeleteCard(state, op.record);
    } else {
      Card card;
      std::copy_n(CardBytes(op.serial, false).data(), kRecordSize, card.bytes.data());
      SaveCard(state, card, op.kind == 'E' ? Target::Over(op.record) : Target::NewCard());
    }
    Report(reportFd, "E\n");
  }
}

TEST(StorageFaults, KilledWhileSaving) {
  TempFolder folder;
  std::vector<RecordState> model;
  std::mt19937 random(20240611);
  // Rounds go on until enough kills have landed in the middle of an operation, however
  // fast or loaded the machine is, within a time cap.
  int completed = 0, cutOff = 0, rounds = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int round = 0; (round < 40 || cutOff < 10) && std::chrono::steady_clock::now() < deadline; ++round) {
    rounds = round + 1;
    SCOPED_TRACE(round);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      try {
        SaveAndDeleteForever(folder.path(), round, (round + 1) * 1000000, fds[1]);
      } catch (...) {
        ::_exit(1);
      }
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself";
    std::string log;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) log.append(buffer, got);
    ::close(fds[0]);

    // Replay what the child confirmed; what it only began may or may not be on disk.
    std::istringstream lines(log);
    std::string tag;
    Operation pending;
    while (lines >> tag) {
      if (tag == "B") {
        lines >> pending.kind >> pending.record >> pending.serial;
      } else if (tag == "E" && pending.kind != 0) {
        Apply(pending, model);
        pending = {};
        ++completed;
      }
    }
    if (pending.kind != 0) ++cutOff;

    Storage state;
    OpenStorage(state, folder.path());  // throws on a torn length
    std::vector<RecordState> after = model;
    if (pending.kind != 0) Apply(pending, after);
    ASSERT_GE(state.Count(), static_cast<int64_t>(model.size()));
    ASSERT_LE(state.Count(), static_cast<int64_t>(after.size()));
    Card card;
    for (int64_t n = 1; n <= state.Count(); ++n) {
      state.cardFile.Read(n, card);
      const std::string bytes(card.bytes.data(), kRecordSize);
      const bool isOld = n <= static_cast<int64_t>(model.size()) &&
                         bytes == CardBytes(model[n - 1].serial, model[n - 1].deleted);
      const bool isNew = bytes == CardBytes(after[n - 1].serial, after[n - 1].deleted);
      ASSERT_TRUE(isOld || isNew) << "record " << n << " is neither old nor new";
      if (!isOld) {
        model.resize(std::max<size_t>(model.size(), n));
        model[n - 1] = after[n - 1];
      }
    }
    for (int64_t record : state.freeSlots.entries()) {
      EXPECT_TRUE(model[record - 1].deleted) << "the list names live record " << record;
    }
  }
  std::printf("kill test: %d rounds, %d operations completed, %d cut off\n", rounds, completed, cutOff);
  EXPECT_GT(completed, 0);
  EXPECT_GE(cutOff, 10) << "too few kills landed inside an operation in 60 s";
  std::cout << "[ info ] " << completed << " operations completed, " << cutOff << " cut off, final count "
            << model.size() << "\n";
}

}  // namespace
}  // namespace norvella::testing
