// The real program started on files that a save cut off half way left behind: a torn
// record, a card file that is no whole number of records, a free-slot list already
// rewritten, and the journal of that save. It rolls the save back before it shows the
// main menu, works as usual, and once the terminal is back says in one line what it did.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "e2e/Cards.h"
#include "e2e/Commands.h"
#include "e2e/Tmux.h"
#include "storage/Journal.h"

namespace norvella::e2e {
namespace {

TEST(JournalE2E, StartUpRollsBackASaveThatWasCutOff) {
  TmuxSession tmux;
  const std::string cards = Record({"Ada Lovelace"}) + Record({"Deleted"});
  WriteFile(tmux.File("vant.m"), cards);
  WriteFile(tmux.File("vant.d"), " 2 \r\n");
  {
    // The save into freed record 2 as a crash leaves it: journal written, record 2 torn,
    // half a record appended, the list rewritten.
    const int fd = ::open(tmux.File("vant.m").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    Undo undo;
    undo.cardLength = static_cast<int64_t>(cards.size());
    Card old;
    std::copy(cards.begin() + 768, cards.end(), old.bytes.begin());
    undo.records.emplace_back(2, old);
    undo.listTail = " 2 \r\n";
    Journal journal(fd, tmux.File("vant.m"), tmux.File("vant.d"));
    journal.Begin(undo);
    const std::string torn(400, 'X');
    ASSERT_EQ(::pwrite(fd, torn.data(), torn.size(), 768), static_cast<ssize_t>(torn.size()));
    ASSERT_EQ(::pwrite(fd, torn.data(), torn.size(), 2 * 768), static_cast<ssize_t>(torn.size()));
    ::close(fd);
    WriteFile(tmux.File("vant.d"), "");
  }

  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitFor("***2")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  // One line, wrapped by the 80-column pane.
  const std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("norvella: vant.m: a change that was cut off was rolled back from vant.m-journal;"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("the cards are as they were before it"), std::string::npos) << screen;
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), cards);
  EXPECT_EQ(ReadFile(tmux.File("vant.d")), " 2 \r\n");
  EXPECT_FALSE(std::filesystem::exists(tmux.File("vant.m-journal")));
}

// A save that a file size limit stops leaves the program running with the form open and
// the message on the bar row; ESC then abandons the card and Q ends the run as usual.
TEST(JournalE2E, ASaveStoppedByTheFileSizeLimitKeepsTheProgramRunning) {
  TmuxSession tmux;
  WriteFile(tmux.File("vant.m"), Record({"Ada Lovelace"}));
  tmux.Line("ulimit -f 1; " + Quote(Binary()) + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
  tmux.Text("babbage");
  tmux.Keys({"F1"});
  ASSERT_TRUE(tmux.WaitFor("F1-Retry  ESC-Abort  vant.m: File too large; the card was not saved"))
      << tmux.Screen();
  EXPECT_NE(tmux.Rows().back().find("F1-Retry"), std::string::npos) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), Record({"Ada Lovelace"}));
  tmux.Keys({"Home"});
  tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
}

// The commands that read the cards beside a running program roll back a journal left
// behind when no copy runs, and say so on standard error, as the program and import do.
TEST(JournalE2E, FindQueryAndExportSayWhenTheyRolledAJournalBack) {
  const std::string cards = Record({"Ada Lovelace", "ada@example.org"}) + Record({"Bob Smith"});
  for (const std::string command :
       {"find Ada", "query Ada", "export", "export --vcard", "export --vdir=out"}) {
    SCOPED_TRACE(command);
    Folder folder;
    WriteFile(folder.File("vant.m"), cards);
    WriteFile(folder.File("vant.d"), "");
    {
      // An edit of record 2 cut off after its record was written.
      const int fd = ::open(folder.File("vant.m").c_str(), O_RDWR);
      ASSERT_GE(fd, 0);
      Undo undo;
      undo.cardLength = static_cast<int64_t>(cards.size());
      Card old;
      std::copy(cards.begin() + 768, cards.end(), old.bytes.begin());
      undo.records.emplace_back(2, old);
      Journal journal(fd, folder.File("vant.m"), folder.File("vant.d"));
      journal.Begin(undo);
      const std::string edited = Record({"Bob Smith, edited"});
      ASSERT_EQ(::pwrite(fd, edited.data(), edited.size(), 768), static_cast<ssize_t>(edited.size()));
      ::close(fd);
    }
    const Outcome outcome = RunIn(folder.path(), "\"$NORVELLA\" " + command);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(
        outcome.err.find("vant.m: a change that was cut off was rolled back from vant.m-journal; the cards "
                         "are as they were before it\n"),
        std::string::npos)
        << outcome.err;
    EXPECT_EQ(ReadFile(folder.File("vant.m")), cards);
    EXPECT_FALSE(std::filesystem::exists(folder.File("vant.m-journal")));
  }
}

}  // namespace
}  // namespace norvella::e2e
