#include <gtest/gtest.h>
#include <unistd.h>

#include "screens/MainScreen.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::ExpectColours;
using testing::FileExists;
using testing::ReadFile;
using testing::TestProgram;
using testing::WriteFile;

TEST(MainScreen, FirstStartCreatesBothFilesAndShowsTheMainScreen) {
  TestProgram p;
  p.face.KeepFrames();
  // The bar tells of the new files for a moment, which a key ends (the menu passes over x).
  std::string moment;
  p.face.Do([&] { moment = p.Row(25); });
  p.face.Type("x");
  EXPECT_TRUE(p.Run());
  EXPECT_TRUE(moment.starts_with("New card files in ")) << moment;
  EXPECT_EQ(ReadFile(p.File("vant.m")), "");
  EXPECT_EQ(ReadFile(p.File("vant.d")), "");

  // "LOADING DATA" was shown before the files were opened.
  ASSERT_FALSE(p.face.frames().empty());
  const Screen& loading = p.face.frames().front();
  EXPECT_EQ(loading.RowText(12).substr(33, 12), "LOADING DATA");
  EXPECT_EQ(loading.RowText(12).substr(0, 33), std::string(33, ' '));

  EXPECT_ROW(p, 1, 1, "Olmark Data Crafts              N O R V E L L A" + std::string(33, ' '));
  ExpectColours(p, 1, 1, 80, Colour::Black, Colour::LightGrey);
  EXPECT_ROW(p, 2, 1, "────────────────────────────────────────────────────────────────────────────────");
  ExpectColours(p, 2, 1, 80, Colour::White, Colour::Black);
  EXPECT_ROW(p, 3, 1, "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░");
  ExpectColours(p, 3, 1, 80, Colour::LightGrey, Colour::Black);
  EXPECT_ROW(p, 7, 11, "░░╔═╤══════════════════════════════════════════════════╤═╗░░");
  EXPECT_ROW(p, 8, 11, "░░║ │                   ─═≡FRONT≡═─                    │ ║  ░");
  EXPECT_ROW(p, 9, 13, "║1│                                                  │1║");
  EXPECT_ROW(p, 16, 13, "║8│                                                  │8║");
  EXPECT_ROW(p, 17, 11, "░░╚═╧══════════════════════════════════════════════════╧═╝  ░");
  EXPECT_ROW(p, 18, 13, "░░                                                        ░░");
  for (int row = 7; row <= 17; ++row) ExpectColours(p, row, 13, 68, Colour::Blue, Colour::LightGrey);
  ExpectColours(p, 18, 15, 70, Colour::LightGrey, Colour::Black);  // the shadow
  ExpectColours(p, 12, 69, 70, Colour::LightGrey, Colour::Black);
  EXPECT_ROW(p, 23, 73, "░░░░***0");
  ExpectColours(p, 23, 77, 80, Colour::Blue, Colour::LightGrey);
  EXPECT_ROW(p, 24, 1, "────────────────────────────────────────────────────────────────────────────────");
  ExpectColours(p, 24, 1, 80, Colour::White, Colour::Black);
  EXPECT_ROW(p, 25, 1, "E)nter   S)earch   P)rint   Q)uit" + std::string(35, ' ') + "v1.0        ");
  ExpectColours(p, 25, 2, 9, Colour::Black, Colour::LightGrey);
  for (int column : {1, 10, 20, 29}) ExpectColours(p, 25, column, column, Colour::Red, Colour::LightGrey);
  ExpectColours(p, 25, 30, 80, Colour::Black, Colour::LightGrey);
  EXPECT_FALSE(p.cursor().visible);
  EXPECT_EQ(p.cursor().row, 1);
  EXPECT_EQ(p.cursor().column, 1);
}

TEST(MainScreen, QuitWritesTheFreeSlotFileAndClearsTheScreen) {
  TestProgram p;
  // The main menu drops the keys before q, so the run ends on q alone.
  p.face.Type("xX<Enter><Esc><F1><Up>q");
  EXPECT_FALSE(p.Run()) << "the program should have ended on q";
  EXPECT_TRUE(FileExists(p.File("vant.d")));
  EXPECT_FALSE(p.program.storage.cardFile.IsOpen());
  for (int row = 1; row <= 25; ++row) ExpectColours(p, row, 1, 80, Colour::LightGrey, Colour::Black);
  EXPECT_EQ(p.Row(1), std::string(80, ' '));
  // Compares what the face was last given with the console's own screen, which would differ if the
  // program cleared the screen and ended without showing it.
  EXPECT_EQ(p.face.shown(), p.console.screen());  // the cleared screen went out
}

TEST(MainScreen, OtherKeysAreIgnoredWithoutATone) {
  TestProgram p;
  p.face.Type("x1<Enter><Esc><F1><Up><Del> ");
  EXPECT_TRUE(p.Run());
  EXPECT_EQ(p.face.tones(), 0);
  EXPECT_ROW(p, 25, 1, "E)nter");
}

// Asterisks fill the number up to four places on the left. From 1000 on there are none, and longer
// numbers are shown whole, not cut.
TEST(MainScreen, RecordCounter) {
  struct Case {
    int64_t count;
    const char* shown;
  };
  const Case cases[] = {{0, "***0"},    {7, "***7"},    {35, "**35"},     {42, "**42"},        {123, "*123"},
                        {1000, "1000"}, {9999, "9999"}, {10000, "10000"}, {1234567, "1234567"}};
  for (const Case& c : cases) EXPECT_EQ(RecordCounter(c.count), c.shown);
}

TEST(MainScreen, CounterOfFiveDigitsEndsAtColumn80) {
  TestProgram p;
  // A sparse file of 12345 records is enough to count.
  WriteFile(p.File("vant.m"), "");
  // A record is 16 lines of 48 characters, 768 bytes, and the count comes from the file's length.
  ASSERT_EQ(::truncate(p.File("vant.m").c_str(), 12345 * 768), 0);
  EXPECT_TRUE(p.Run());
  // The fifth digit pushes the start left to column 76, so the counter still ends at 80.
  EXPECT_ROW(p, 23, 74, "░░12345");
}

// The start column is (80 - length) / 2, rounded down. Twelve characters start at 34, with 33
// blanks before them and 35 after.
TEST(MainScreen, CenterTextStandsLeftOfTheMiddle) {
  TestProgram p;
  CenterText(p.program, "LOADING DATA", 12);
  EXPECT_EQ(p.Row(12, 34, 12), "LOADING DATA");
  CenterText(p.program, "ODD", 3);  // (80 - 3) / 2 = 38
  EXPECT_EQ(p.Row(3, 38, 3), "ODD");
}

TEST(MainScreen, TheClockTicksOnTheMainScreen) {
  TestProgram p;
  p.face.SetTime({1991, 6, 14, 13, 5, 6, 0});
  p.face.Type("<tick>");
  // One tick moves the face's clock on by a second, from 13:05:06 to the 1:05:07 pm below.
  EXPECT_TRUE(p.Run());
  EXPECT_EQ(p.Row(1, 61), "06-14-91  1:05:07 pm");
  EXPECT_FALSE(p.cursor().visible);  // the menu hides it again after the tick
}

}  // namespace
}  // namespace norvella
