// Checking an import file before anything is written: the header and its column names,
// each field turned into a card line (lengths at the 48-character edge, code page 437
// characters, line breaks refused), and the messages that name row and column.
#include <gtest/gtest.h>

#include "contacts/csv/CardImport.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

std::string Header() {
  return "record,front1,front2,front3,front4,front5,front6,front7,front8,"
         "back1,back2,back3,back4,back5,back6,back7,back8\r\n";
}

std::string AllProblems(const CheckedCards& checked) {
  std::string all;
  for (const std::string& problem : checked.problems) all += problem + "\n";
  return all;
}

TEST(CardImport, FieldsBecomeCardLines) {
  const std::string x48(48, 'x');
  struct Case {
    const char* field;
    std::string line;  // code page 437, before padding
  };
  const Case cases[] = {
      {"Smith", "Smith"},
      {"  indented", "  indented"},
      {"é½ß░", "\x82\xAB\xE1\xB0"},
      {"a\u00a0", "a\xFF"},             // a no-break space is code 255, kept at the end
      {"e\u0301t\u00e9", "\x82t\x82"},  // e and a combining acute make é
      {"\u00b5\u03bc", "\xE6\xE6"},     // micro sign and mu look alike
      // The pictures export writes for codes 1-31 and 127 are those codes again.
      {"smile ☺", "smile \x01"},
      {"esc ←, tab ○", "esc \x1B, tab \x09"},
      {"house ⌂", "house \x7F"},
  };
  for (const Case& c : cases) {
    std::string problem;
    const auto line = CardLineFromUtf8(c.field, problem);
    ASSERT_TRUE(line) << c.field << ": " << problem;
    EXPECT_EQ(*line, c.line) << c.field;
  }
  std::string problem;
  EXPECT_EQ(CardLineFromUtf8(x48, problem), x48);
  EXPECT_EQ(CardLineFromUtf8(x48 + "   ", problem), x48);  // trailing spaces are padding
  EXPECT_EQ(CardLineFromUtf8(std::string(47, 'x') + "é", problem), std::string(47, 'x') + "\x82");
}

TEST(CardImport, FieldsThatNoCardLineHolds) {
  struct Case {
    std::string field;
    std::string problem;
  };
  const Case cases[] = {
      {std::string(49, 'x'), "the text is 49 characters long, and a card line holds 48"},
      {std::string(48, 'x') + "é", "is 49 characters long"},
      {std::string(47, 'x') + "½½", "is 49 characters long"},
      {"two\nlines", "holds a line break"},
      {"two\r\nlines", "holds a line break"},
      {"cr\r", "holds a line break"},
      {"price 5€", "character 8, \"€\" (U+20AC), has no code in code page 437"},
      {"tab\there", "character 4, U+0009, has no code"},
      {"esc \x1b[2J", "character 5, U+001B, has no code"},  // a control itself, not its picture
      {"x\u0301", "character 2, U+0301, has no code"},      // no x with an acute in code page 437
      {"caf\xE9", "not UTF-8 (byte 0xE9 after \"caf\")"},
      {std::string(5000, 'a') + "b\xE9",
       "not UTF-8 (byte 0xE9 after \"\xE2\x80\xA6" + std::string(99, 'a') + "b\")"},
      {"\xC3", "not UTF-8"},
      {"\xC0\xAF", "not UTF-8"},      // an overlong slash
      {"\xED\xA0\x80", "not UTF-8"},  // a surrogate
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(CardLineFromUtf8(c.field, problem)) << c.field;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.field << ": " << problem;
  }
}

TEST(CardImport, ColumnsByName) {
  // Any order, any case, spaces around the names; "record" is ignored; missing lines blank.
  const CheckedCards checked = CheckCards(
      "\xEF\xBB\xBF"
      "Back8, front2 ,RECORD,front1\n"
      "last,second,999,first\n"
      "\n"
      ",,,only one\n");
  ASSERT_EQ(checked.problemCount, 0) << AllProblems(checked);
  ASSERT_EQ(checked.cards.size(), 2u);
  EXPECT_EQ(checked.cards[0],
            MakeCard({"first", "second", "", "", "", "", "", "", "", "", "", "", "", "", "", "last"}));
  EXPECT_EQ(checked.cards[1], MakeCard({"only one"}));
}

TEST(CardImport, ProblemsNameRowAndColumn) {
  struct Case {
    std::string text;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"", {"row 1: the first row must name the columns"}},
      {"\r\nfront1\r\n", {"row 1: the first row must name the columns"}},
      {"front1,frnt2\r\n", {"row 1, column 2: unknown column \"frnt2\""}},
      {"front1,back1,Front1\r\n", {"row 1, column 3: the column \"Front1\" is named twice"}},
      {"front1,back1,\r\n", {"row 1, column 3: the column has no name"}},
      // Names from the file reach the terminal only with their controls made visible.
      {"front1,\x1b]0;owned\x07\r\n", {"row 1, column 2: unknown column \"\\x1B]0;owned\\x07\""}},
      // and cut to a hundred characters, however long the file made them.
      {"front1," + std::string(100000, 'w') + "\r\n",
       {"row 1, column 2: unknown column \"" + std::string(100, 'w') +
        "\xE2\x80\xA6\" (the columns are record, front1 to front8 and back1 to back8)"}},
      // A line 1 that is the deleted mark would be lost among the deleted cards.
      {"back1,front1\r\nx,Deleted Scenes\r\ny,Deleted   \r\nz,deleted\r\n",
       {"row 3, column front1: the line is \"Deleted\" alone, the mark of a deleted card"}},
      {"front1,\"fr\"ont2\r\n", {"row 1, column 2: after a closing quote"}},
      {"front1,front2\r\na\r\n", {"row 2, column front2: the row has 1 field and the header 2"}},
      {"front1\r\na,b,c\r\n", {"row 2, column 2: the row has 3 fields and the header 1"}},
      {"front1,back3\r\nok," + std::string(49, 'y') + "\r\n",
       {"row 2, column back3: the text is 49 characters long, and a card line holds 48"}},
      {"front1,back3\r\nok,\"a\r\nb\"\r\nnext,x\r\nbad€,x\r\n",
       {"row 2, column back3: the text holds a line break",
        "row 4 (line 5), column front1: character 4, \"€\""}},
      {"front1,front2\r\na,b\r\nc,d\"\r\ne,f€\r\n",  // nothing after a malformed row is read
       {"row 3, column front2: a quote inside a field"}},
      {"front1,front2\r\n€,b\r\nc,\"d\r\n",
       {"row 2, column front1: character 1", "row 3, column front2: the text ends"}},
  };
  for (const Case& c : cases) {
    const CheckedCards checked = CheckCards(c.text);
    EXPECT_TRUE(checked.cards.empty()) << c.text;
    ASSERT_EQ(checked.problems.size(), c.problems.size()) << c.text << "\n" << AllProblems(checked);
    for (size_t k = 0; k < c.problems.size(); ++k) {
      EXPECT_EQ(checked.problems[k].substr(0, c.problems[k].size()), c.problems[k]) << c.text;
    }
  }
}

TEST(CardImport, ManyProblemsAreCountedButFewShown) {
  std::string text = "front1\r\n";
  for (int k = 0; k < 30; ++k) text += std::string(50, 'z') + "\r\n";
  text += "fine\r\n";
  const CheckedCards checked = CheckCards(text);
  EXPECT_EQ(checked.problemCount, 30);
  EXPECT_EQ(checked.problems.size(), static_cast<size_t>(kShownProblems));
  EXPECT_EQ(checked.problems.back().substr(0, 7), "row 21,");
  EXPECT_TRUE(checked.cards.empty());
}

TEST(CardImport, FullHeaderRow) {
  const CheckedCards checked = CheckCards(
      Header() + "1,a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p\r\n7,\"Smith, John\",\"5\"\" disk\",,,,,,,,,,,,,,\r\n");
  ASSERT_EQ(checked.problemCount, 0) << AllProblems(checked);
  ASSERT_EQ(checked.cards.size(), 2u);
  EXPECT_EQ(checked.cards[0],
            MakeCard({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"}));
  EXPECT_EQ(checked.cards[1], MakeCard({"Smith, John", "5\" disk"}));
}

}  // namespace
}  // namespace norvella::testing
