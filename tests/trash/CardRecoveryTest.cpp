// The recovery file: rows import reads back, appended, and only ever to a regular file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "contacts/csv/CardExport.h"
#include "contacts/csv/CardImport.h"
#include "support/TestProgram.h"
#include "trash/CardRecovery.h"

namespace norvella {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Each pair is a line number, counted from 1, and its text; lines not named stay as a new Card has
// them.
Card MakeCard(std::initializer_list<std::pair<int, std::string_view>> lines) {
  Card card;
  for (const auto& [n, text] : lines) card.SetLine(n, text);
  return card;
}

TEST(CardRecovery, RowsAreAppendedUnderOneHeaderAndImportReadsThemBack) {
  TempFolder folder;
  // Byte 82 is é in code page 437. This card covers what the row has to escape or convert: a
  // comma, quotes and letters outside ASCII.
  const Card typed = MakeCard({{1, "Smith, \"Jo\""}, {2, "R\x82sum\x82"}, {16, "last line"}});
  const Card edited = MakeCard({{1, "Jones"}});
  EXPECT_EQ(AppendRecoveredCard(folder.path(), typed, 0), folder.File(kRecoveryFileName));
  AppendRecoveredCard(folder.path(), edited, 7);
  const std::string text = ReadFile(folder.File(kRecoveryFileName));
  EXPECT_EQ(text, CardCsvHeader() + ",\"Smith, \"\"Jo\"\"\",R\xC3\xA9sum\xC3\xA9,,,,,,,,,,,,,,last line\r\n" +
                      "7,Jones,,,,,,,,,,,,,,,\r\n");
  const CheckedCards back = CheckCards(text);
  ASSERT_TRUE(back.problems.empty()) << back.problems.front();
  ASSERT_EQ(back.cards.size(), 2u);
  EXPECT_EQ(back.cards[0], typed);
  EXPECT_EQ(back.cards[1], edited);
}

TEST(CardRecovery, OnlyARegularFileIsWritten) {
  TempFolder folder;
  const std::string path = folder.File(kRecoveryFileName);
  struct Case {
    const char* what;
    void (*make)(const std::string& path, const std::string& other);
    const char* message;
  };
  const Case cases[] = {
      {"a link to another file",
       [](const std::string& path, const std::string& other) {
         WriteFile(other, "someone else's\n");
         ASSERT_EQ(::symlink(other.c_str(), path.c_str()), 0);
       },
       "a symbolic link, not a regular file"},
      {"a folder",
       [](const std::string& path, const std::string&) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
       "Is a directory"},
      {"a FIFO",
       [](const std::string& path, const std::string&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case keeps one obstacle from standing in the way of the next, as all use
    // the same file name.
    TempFolder here;
    const std::string inHere = here.File(kRecoveryFileName);
    c.make(inHere, here.File("other"));
    // Nothing reads from the FIFO, so an ordinary blocking open for writing would hang the test
    // here.
    const std::string kept = KeepInterruptedCard(here.path(), MakeCard({{1, "x"}}), 0);
    EXPECT_EQ(kept, "the card being typed could not be kept: " + inHere + ": " + c.message);
    // Just the link case creates this file; its unchanged text shows that the card was not written
    // through the link.
    if (FileExists(here.File("other"))) {
      EXPECT_EQ(ReadFile(here.File("other")), "someone else's\n");
    }
  }
  // Nothing stands at the path in the outer folder, so the same call succeeds and its message
  // tells how to import the card.
  const std::string kept = KeepInterruptedCard(folder.path(), MakeCard({{1, "x"}}), 0);
  EXPECT_EQ(kept, "the card being typed was kept in " + path + "; \"norvella import " + kRecoveryFileName +
                      "\" in that folder brings it back");
}

}  // namespace
}  // namespace norvella
