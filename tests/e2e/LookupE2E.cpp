// find and query through the real binary: the text of the cards found, the lines of the
// address query, the exit statuses as grep has them, both beside a holder of the lock,
// and the query answering neomutt's query_command in a private configuration.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/Cards.h"
#include "e2e/Commands.h"
#include "e2e/Tmux.h"

namespace norvella::e2e {
namespace {

// Code page 437: \x81 is ü, \x9A is Ü.
const std::string kAnna = Record({"Anna M\x81ller", "Acme GmbH", "Hauptstr. 1", "10435 Berlin", "", "", "",
                                  "", "Tel. 030 1234", "anna@example.org", "E-mail a.mueller@acme.example"});
const std::string kGone = Record({"Deleted", "Otto M\x81ller", "", "", "", "", "", "", "otto@example.org"});
const std::string kBob = Record({"Bob Smith", "", "", "", "", "", "", "", "bob@example.com"});
const std::string kCarla = Record({"Carla M\x9ALLER", "no address here"});

// Line 1 of each card in find's output: cards are eight lines, a blank line between them.
std::vector<std::string> Names(const std::string& out) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  std::vector<std::string> names;
  for (size_t k = 0; k < lines.size(); k += 9) {
    names.push_back(lines[k].substr(0, lines[k].find("  ")));
    if (k + 8 < lines.size()) {
      EXPECT_EQ(lines[k + 8], "") << out;
    }
  }
  return names;
}

struct Cards {
  Folder folder;
  Cards() { WriteFile(folder.File("vant.m"), kAnna + kGone + kBob + kCarla); }
  Outcome Run(const std::string& arguments) const {
    return RunIn(folder.path(), "\"$NORVELLA\" " + arguments);
  }
};

TEST(LookupE2E, FindPrintsEachCardFrontBesideBack) {
  const Cards cards;
  const Outcome anna = cards.Run("find 'Müller'");
  EXPECT_EQ(anna.status, 0) << anna.err;
  const std::string pad(37, ' ');
  EXPECT_EQ(anna.out, "Anna Müller" + pad + "  Tel. 030 1234\n" + "Acme GmbH" + std::string(39, ' ') +
                          "  anna@example.org\n" + "Hauptstr. 1" + pad + "  E-mail a.mueller@acme.example\n" +
                          "10435 Berlin\n\n\n\n\n");

  // Every live card, in record order, a blank line between them; the deleted card is never shown.
  const Outcome all = cards.Run("find ''");
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(Names(all.out), (std::vector<std::string>{"Anna Müller", "Bob Smith", "Carla MÜLLER"}));
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 3 * 8 + 2);
}

TEST(LookupE2E, FindMatchesAsTheSearchDoesAndExitsAsGrep) {
  const Cards cards;
  struct Case {
    const char* arguments;
    int status;
    std::vector<const char*> names;  // the cards printed, by line 1
    const char* err;                 // the start of standard error
  };
  const Case cases[] = {
      {"find 'Müller'", 0, {"Anna Müller"}, ""},
      {"find '  Müller '", 0, {"Anna Müller"}, ""},  // spaces around the text drop, as in the search field
      {"find müller", 1, {}, ""},                    // case counts
      {"find -i müller", 0, {"Anna Müller", "Carla MÜLLER"}, ""},
      {"find -i MULLER", 0, {"Anna Müller", "Carla MÜLLER"}, ""},
      {"find -i -- -i", 1, {}, ""},
      {"find otto@example.org", 1, {}, ""},  // only on a deleted card
      {"find 'GmbH Hauptstr'", 1, {}, ""},   // never across two lines
      {"find '5€'", 1, {}, "norvella: find: \"5€\" cannot be on a card: character 2"},
      {"find -i 'Bób Śmith'", 0, {"Bob Smith"}, ""},  // ś as import writes it: s
      {"find", 2, {}, "norvella: find needs an argument"},
      {"find a b", 2, {}, "norvella: unknown argument \"b\""},
      {"find -x a", 2, {}, "norvella: unknown argument \"-x\""},
      {"find \"$(printf -- '-\\033[2J')\" a", 2, {}, "norvella: unknown argument \"-\\x1B[2J\""},
      {"find a -i", 0, {"Anna Müller", "Bob Smith", "Carla MÜLLER"}, ""},  // an option after the text counts
  };
  for (const Case& c : cases) {
    const Outcome outcome = cards.Run(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments << "\n" << outcome.err;
    EXPECT_EQ(outcome.err.substr(0, std::string(c.err).size()), c.err) << c.arguments;
    EXPECT_EQ(Names(outcome.out), std::vector<std::string>(c.names.begin(), c.names.end())) << c.arguments;
  }
  const Folder empty;
  const Outcome missing = RunIn(empty.path(), "\"$NORVELLA\" find x");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.substr(0, 34), "norvella: no card file (vant.m) in");
}

TEST(LookupE2E, QueryAnswersAMailProgram) {
  const Cards cards;
  struct Case {
    const char* text;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"mül", 0,
       "NORVELLA: 2 addresses found\n"
       "anna@example.org\tAnna Müller\tAcme GmbH\n"
       "a.mueller@acme.example\tAnna Müller\tAcme GmbH\n"},
      {"ACME", 0,
       "NORVELLA: 2 addresses found\n"
       "anna@example.org\tAnna Müller\tAcme GmbH\n"
       "a.mueller@acme.example\tAnna Müller\tAcme GmbH\n"},
      {"example.com", 0, "NORVELLA: 1 address found\nbob@example.com\tBob Smith\t\n"},
      {"carla", 1, "NORVELLA: no address found\n"},  // found, but the card has no address
      {"otto", 1, "NORVELLA: no address found\n"},   // only on a deleted card
      {"nobody", 1, "NORVELLA: no address found\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = cards.Run(std::string("query ") + c.text);
    EXPECT_EQ(outcome.status, c.status) << c.text << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.text;
  }
  EXPECT_EQ(cards.Run("query").status, 2);
  EXPECT_EQ(cards.Run("query a b").status, 2);

  const Outcome help = cards.Run("--help");
  EXPECT_NE(help.out.find(" find [-i] TEXT\n"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find(" query TEXT\n"), std::string::npos) << help.out;
}

// A card line can hold any byte; what reaches the terminal is its code page 437 picture.
TEST(LookupE2E, ControlBytesOnACardNeverReachTheTerminal) {
  Folder folder;
  WriteFile(folder.File("vant.m"),
            Record({"Eve\x1B]0;owned\x07", "x\tz", "", "", "", "", "", "", "eve@example.org"}));
  const Outcome found = RunIn(folder.path(), "\"$NORVELLA\" find Eve");
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out.substr(0, found.out.find("  ")), "Eve←]0;owned•");
  const Outcome query = RunIn(folder.path(), "\"$NORVELLA\" query eve");
  EXPECT_EQ(query.out, "NORVELLA: 1 address found\neve@example.org\tEve←]0;owned•\tx○z\n");
}

// A sync or an import holds the lock on the card file for its whole run; both commands
// read past it.
TEST(LookupE2E, BesideAHolderOfTheLock) {
  const Cards cards;
  const int fd = ::open(cards.folder.File("vant.m").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(cards.Run("find Bob").status, 0);
  EXPECT_EQ(cards.Run("query bob").out, "NORVELLA: 1 address found\nbob@example.com\tBob Smith\t\n");
  ::close(fd);
}

// neomutt runs the query as its query_command and lists the addresses in its query menu.
TEST(LookupE2E, NeomuttQueryMenu) {
  TmuxSession tmux("xterm-256color", 100, 30);
  WriteFile(tmux.File("vant.m"), kAnna + kGone + kBob + kCarla);
  WriteFile(tmux.File("empty.mbox"), "");
  WriteFile(tmux.File("muttrc"), "set query_command = \"" + Binary() + " query %s\"\n" + "set folder = \"" +
                                     tmux.folder() + "\"\n" + "set spool_file = \"" +
                                     tmux.File("empty.mbox") + "\"\nset mbox = \"" + tmux.File("empty.mbox") +
                                     "\"\nset record = \"\"\nset header_cache = \"\"\n");
  tmux.Line("HOME=" + Quote(tmux.folder()) + " neomutt -n -F muttrc -f empty.mbox");
  ASSERT_TRUE(tmux.WaitFor("Msgs:0")) << tmux.Screen();
  tmux.Text("Q");
  ASSERT_TRUE(tmux.WaitFor("Query:")) << tmux.Screen();
  tmux.Text("mül");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("<a.mueller@acme.example>")) << tmux.Screen();
  const std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("Anna Müller"), std::string::npos) << screen;
  EXPECT_NE(screen.find("<anna@example.org>"), std::string::npos) << screen;
  EXPECT_NE(screen.find("| Acme GmbH"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("bob@example.com"), std::string::npos) << screen;
  tmux.Text("q");
  tmux.Text("q");
}

}  // namespace
}  // namespace norvella::e2e
