#include <gtest/gtest.h>

#include "console/Keys.h"
#include "editing/KeyReader.h"
#include "support/HeadlessFace.h"

namespace norvella {
namespace {

// Members are constructed in the order they are declared, so face and printer must stay above the
// console built from them. A new Rig has no previous key, which ReadKey treats as a word start.
struct Rig {
  HeadlessFace face;
  CapturePort printer;
  Console console{face, printer};
  KeyReaderState state;
};

TEST(KeyReader, KeyCodes) {
  const struct {
    KeyString key;
    int code;
  } cases[] = {
      {"a", 97},
      {"\r", 13},
      {"\x11", 17},                   // Ctrl+Q
      {"\xFF", 255},                  // the highest character key
      {ExtendedKey(kScanUp), 18432},  // 0x4800
      {ExtendedKey(kScanDel), 0x5300},
      {ExtendedKey(kScanCtrlLeft), 0x7300},
      {ExtendedKey(0x85), 0x8500},  // scan codes from 0x80 stay above every character
      {ExtendedKey(0xFF), 0xFF00},
      {KeyString("\0\0", 2), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(KeyCodeOf(c.key)), c.code) << "key of " << c.key.size() << " bytes";
    // Typed characters are the codes 32 to 255. Enter (13) and Ctrl+Q (17) fall below that range,
    // and extended keys, whose code is the scan code times 256, lie above it: Up is 0x48 * 256 =
    // 18432.
    EXPECT_EQ(IsTypedCharacter(KeyCodeOf(c.key)), c.code >= 32 && c.code <= 255);
  }
}

// Each case types its keys and reads them one by one at the given field positions.
TEST(KeyReader, CapitalisesTheFirstLetterOfEachWord) {
  const struct {
    const char* what;
    const char* keys;
    std::vector<int> positions;
    std::vector<int> codes;
  } cases[] = {
      {"a letter on the first position", "-xw", {2, 3, 0}, {'-', 'x', 'W'}},
      {"a letter after the space bar", "-a b", {2, 3, 4, 5}, {'-', 'a', ' ', 'B'}},
      {"the key before was the arrow, not the space", " <Left>b", {3, 4, 5}, {' ', 0x4B00, 'b'}},
      {"two spaces, then a letter", "  c", {3, 4, 5}, {' ', ' ', 'C'}},
      {"Shift in mid-word stays", "xA", {0, 1}, {'X', 'A'}},
      {"a code page 437 letter without a capital there is left alone", "<xA0>", {0}, {160}},
      {"no lower-casing, no change of digits", "1z", {0, 1}, {'1', 'z'}},
      {"the very first key has no previous key", "q", {7}, {'Q'}},
      {"lastKey holds the capitalised letter", "ab", {0, 1}, {'A', 'b'}},
      {"Enter and Ctrl+Q come through", "<Enter><C-Q>", {0, 2}, {13, 17}},
  };
  for (const auto& c : cases) {
    Rig r;
    r.face.Type(c.keys);
    std::vector<int> codes;
    for (int pos : c.positions)
      codes.push_back(static_cast<int>(ReadKey(r.console, r.state, CaseMode::Words, pos)));
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

// The accented letters the code page holds in both cases get their capitals at a word's
// start, as a-z do; the capital typed with Shift, and the letters without one, stay.
TEST(KeyReader, AccentedLettersTakeTheCodePagesCapitals) {
  const struct {
    const char* keys;
    int small, capital;
  } cases[] = {
      {"<xA4>", 164, 165},  // ñ Ñ
      {"<x82>", 130, 144},  // é É
      {"<x87>", 135, 128},  // ç Ç
      {"<x94>", 148, 153},  // ö Ö
      {"<x84>", 132, 142},  // ä Ä
      {"<x81>", 129, 154},  // ü Ü
      {"<x86>", 134, 143},  // å Å
      {"<x91>", 145, 146},  // æ Æ
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig r;
    r.face.Type(std::string(c.keys) + std::string(c.keys) + " " + c.keys);
    EXPECT_EQ(static_cast<int>(ReadKey(r.console, r.state, CaseMode::Words, 0)), c.capital);
    EXPECT_TRUE(r.state.capitalised);
    EXPECT_EQ(static_cast<int>(ReadKey(r.console, r.state, CaseMode::Words, 1)), c.small);  // mid-word
    ReadKey(r.console, r.state, CaseMode::Words, 2);
    EXPECT_EQ(static_cast<int>(ReadKey(r.console, r.state, CaseMode::Words, 3)), c.capital);
    Rig off;
    off.face.Type(c.keys);
    EXPECT_EQ(static_cast<int>(ReadKey(off.console, off.state, CaseMode::Off, 0)), c.small);
  }
  for (const char* left : {"<xA0>", "<xE1>", "<xA3>", "<x90>"}) {  // á, ß, ú, and É itself
    Rig r;
    r.face.Type(left);
    EXPECT_EQ(static_cast<int>(ReadKey(r.console, r.state, CaseMode::Words, 0)), ParseKeys(left)[0][0] & 0xFF)
        << left;
    EXPECT_FALSE(r.state.capitalised) << left;
  }
}

TEST(KeyReader, CapitalsOffChangesNothing) {
  Rig r;
  r.face.Type("w b");
  EXPECT_EQ(ReadKey(r.console, r.state, CaseMode::Off, 0), KeyCode{'w'});
  EXPECT_EQ(ReadKey(r.console, r.state, CaseMode::Off, 1), KeyCode{' '});
  EXPECT_EQ(ReadKey(r.console, r.state, CaseMode::Off, 2), KeyCode{'b'});
  EXPECT_EQ(r.state.lastKey, "b");
  EXPECT_FALSE(r.state.capitalised);
}

// Smart capitals capitalise as words do; the editor is told which letter was made a capital.
TEST(KeyReader, TellsWhichLetterItCapitalised) {
  Rig r;
  r.face.Type("hA b");
  EXPECT_EQ(ReadKey(r.console, r.state, CaseMode::Smart, 0), KeyCode{'H'});
  EXPECT_TRUE(r.state.capitalised);
  EXPECT_EQ(ReadKey(r.console, r.state, CaseMode::Smart, 1), KeyCode{'A'});
  EXPECT_FALSE(r.state.capitalised);
  // The code of the space is not checked, but the read is needed: it makes the space the previous
  // key, so the b after it becomes a capital.
  ReadKey(r.console, r.state, CaseMode::Smart, 2);
  EXPECT_EQ(ReadKey(r.console, r.state, CaseMode::Smart, 3), KeyCode{'B'});
  EXPECT_TRUE(r.state.capitalised);
}

TEST(KeyReader, LastKeyCarriesOverBetweenCalls) {
  Rig r;
  r.face.Type(" x");
  ReadKey(r.console, r.state, CaseMode::Words, 4);
  EXPECT_EQ(r.state.lastKey, " ");
  // Another field's reader would find the space still there, at any position but 0.
  EXPECT_EQ(ReadKey(r.console, r.state, CaseMode::Words, 9), KeyCode{'X'});
  EXPECT_EQ(r.state.lastKey, "X");
}

TEST(KeyReader, WaitsThroughTicksUntilAKeyComes) {
  Rig r;
  int ticks = 0;
  r.console.ArmTick([&] { ++ticks; });
  r.face.Type("<tick><tick>a");
  EXPECT_EQ(ReadKey(r.console, r.state, CaseMode::Words, 0), KeyCode{'A'});
  EXPECT_EQ(ticks, 2);
}

TEST(KeyReader, ArmedF1NeverComesBack) {
  struct Saved {};
  Rig r;
  r.face.Type(" <F1>z");
  EXPECT_EQ(ReadKey(r.console, r.state, CaseMode::Words, 3), KeyCode{' '});
  r.console.ArmF1([] { throw Saved{}; });
  EXPECT_THROW(ReadKey(r.console, r.state, CaseMode::Words, 4), Saved);
  EXPECT_EQ(r.state.lastKey, " ");  // the abandoned call changed nothing
  r.console.DisarmF1();
  // The z becomes Z at position 5 because the space read before the F1 is still the previous key.
  EXPECT_EQ(ReadKey(r.console, r.state, CaseMode::Words, 5), KeyCode{'Z'});
}

TEST(KeyReader, DisarmedF1IsAnOrdinaryKey) {
  Rig r;
  r.face.Type("<F1>");
  EXPECT_EQ(static_cast<int>(ReadKey(r.console, r.state, CaseMode::Words, 0)), 59 * 256);
}

}  // namespace
}  // namespace norvella
