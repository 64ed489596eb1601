#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "console/Keys.h"
#include "editing/LineEditor.h"
#include "support/HeadlessFace.h"

namespace norvella {
namespace {

constexpr int kRow = 9;
// EditLine gets no position as an argument: the field starts where the cursor stands when it is
// called. A card line of 48 characters covers columns 17 to 64.
constexpr int kColumn = 17;
constexpr std::optional<EditEnd> kStillEditing;  // the keys ran out before a leaving key

enum class Shape { kTall, kLow };  // overwrite: scan lines 1-7; insert: 6-7

// One console with a field at row 9, column 17, edited in black on grey.
struct Rig {
  HeadlessFace face;
  CapturePort printer;
  Console console{face, printer};
  // Kept across Edit calls, so a test can leave one field with a Ctrl+Q pending and go on in
  // another. Tests that need a clean start build a new Rig.
  EditorState state;
  CaseMode caseMode = CaseMode::Words;

  // Edits `text` with the keys; how the edit ended, or kStillEditing when the keys ran out.
  std::optional<EditEnd> Edit(std::string& text, std::string_view keys) {
    face.Type(keys);
    console.SetColours(Colour::Black, Colour::LightGrey);
    // This must come before EditLine, which takes the start of the field from the cursor. After an
    // earlier Edit the cursor would still stand where that one ended.
    console.PositionCursor({.row = kRow, .column = kColumn});
    try {
      return EditLine(console, state, text, caseMode);
    } catch (const ScriptEnded&) {
      return kStillEditing;
    }
  }
  // Counts from 0 at the first character. In a field of eight, 7 is the last position and 8 the
  // column after it.
  int Pos() const { return console.CursorColumn() - kColumn; }
  std::string Shown(size_t width) const {
    // Screen columns count from 1 and string indexes from 0, so column 17 is index 16.
    return std::string(console.screen().RowText(kRow).substr(kColumn - 1, width));
  }
  Shape CursorShape() const {
    const Cursor& c = console.screen().cursor();
    if (c.firstScan == 6 && c.lastScan == 7) return Shape::kLow;
    // The shape is either 6-7 or 1-7; other scan lines fail the test here, though the function
    // still returns kTall.
    EXPECT_EQ(c.firstScan, 1);
    EXPECT_EQ(c.lastScan, 7);
    return Shape::kTall;
  }
};

std::string Padded(std::string text, size_t width) {
  // Also cuts a text longer than the width, so an expected text that is too long would lose its
  // end without notice.
  text.resize(width, ' ');
  return text;
}

// A card-line field: the text and spaces up to 48 characters.
std::string Wide(const char* text) {
  return Padded(text, 48);
}

std::string Right(int times) {
  // Returns a std::string so that the tables can append further keys to it with +.
  std::string keys;
  for (int i = 0; i < times; ++i) keys += "<Right>";
  return keys;
}

const std::string kEight = "abcdefgh";
const std::string kFull = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv";  // 48, no space

// One row of a table: the field before, the keys, and what must hold after them. The start text
// sets the field width, so it has to be padded already when a card line is meant.
struct Case {
  const char* what;
  std::string start;
  std::string keys;
  std::string text;  // padded with spaces to the start's width
  int pos;
  std::optional<EditEnd> end;
  int tones;
  Shape shape;
  const char* shown = nullptr;  // the field on the screen, when it is not `text`
};

void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  // A new Rig for each case starts in overwrite mode with no previous key and no tones counted, so
  // the cases do not depend on their order.
  Rig r;
  std::string text = c.start;
  const std::optional<EditEnd> end = r.Edit(text, c.keys);
  const std::string expected = Padded(c.text, c.start.size());
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text.size(), c.start.size());
  EXPECT_EQ(r.Pos(), c.pos);
  EXPECT_EQ(end, c.end);
  EXPECT_EQ(r.face.tones(), c.tones);
  EXPECT_EQ(r.CursorShape(), c.shape);
  EXPECT_TRUE(r.console.screen().cursor().visible);
  EXPECT_EQ(r.Shown(c.start.size()), c.shown ? Padded(c.shown, c.start.size()) : expected);
}

TEST(LineEditor, Typing) {
  // In "abcdefgh", two Rights, Ins and x put the x at index 2 and push the h out, giving
  // "abxcdefg" with the cursor on 3. The cases that type on position 0 with a dash avoid the
  // capital a letter would get there.
  const Case cases[] = {
      {"overwrite replaces; only the first letter is capitalised", Wide("abc"), "xy", "Xyc", 2, kStillEditing,
       0, Shape::kTall},
      {"insert pushes the last character out without a tone", kEight, "<Right><Right><Ins>x", "abxcdefg", 3,
       kStillEditing, 0, Shape::kLow},
      {"insert on a full card line", kFull, "<Ins>-", "-" + kFull.substr(0, 47), 1, kStillEditing, 0,
       Shape::kLow},
      {"Ins twice is overwrite again", kEight, "<Ins><Ins>-", "-bcdefgh", 1, kStillEditing, 0, Shape::kTall},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LineEditor, TheLastPositionAndTheColumnAfterIt) {
  // Typing on position 7 of eight moves the cursor to 8, a place where no character can go. With
  // "<End>xz" the x replaces the h and the z only sounds the tone. End itself stops on 7, so the
  // cases type an x to get past it.
  const Case cases[] = {
      {"typing on the last position moves past the end", kEight, "<End>x", "abcdefgx", 8, kStillEditing, 0,
       Shape::kTall},
      {"a character past the end only sounds the tone", kEight, "<End>xz", "abcdefgx", 8, kStillEditing, 1,
       Shape::kTall},
      {"inserting past the end only sounds the tone", kEight, "<End>x<Ins>z", "abcdefgx", 8, kStillEditing, 1,
       Shape::kLow},
      {"Right past the end does nothing", kEight, "<End>x<Right>", "abcdefgx", 8, kStillEditing, 0,
       Shape::kTall},
      {"Left past the end goes onto the last position", kEight, "<End>x<Left>", "abcdefgx", 7, kStillEditing,
       0, Shape::kTall},
      {"Backspace past the end removes the last character", kEight, "<End>x<BS>", "abcdefg", 7, kStillEditing,
       0, Shape::kTall},
      {"Del past the end changes nothing", kEight, "<End>x<Del>", "abcdefgx", 8, kStillEditing, 0,
       Shape::kTall},
      {"Del on the last position blanks it", kEight, "<End><Del>", "abcdefg", 7, kStillEditing, 0,
       Shape::kTall},
      {"on a card line too", kFull, "<End>-", kFull.substr(0, 47) + "-", 48, kStillEditing, 0, Shape::kTall},
      {"End goes to the last position, not after the word", Wide("Smith"), "<End>", "Smith", 47,
       kStillEditing, 0, Shape::kTall},
      {"Home", kEight, "<End><Home>", kEight, 0, kStillEditing, 0, Shape::kTall},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LineEditor, Deleting) {
  const Case cases[] = {
      {"Del pulls in a space at the end", kEight, "<Right><Del>", "acdefgh", 1, kStillEditing, 0,
       Shape::kTall},
      {"Backspace removes the character before the cursor", kEight, "<Right><Right><BS>", "acdefgh", 1,
       kStillEditing, 0, Shape::kTall},
      {"Backspace and Left on position 0, Right on the last are silent", kEight, "<BS><Left><End><Right>",
       kEight, 7, kStillEditing, 0, Shape::kTall},
      {"Ctrl+Y blanks the field and goes to position 0", Wide("abc"), "<Right><Right><C-Y>", "", 0,
       kStillEditing, 0, Shape::kTall},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LineEditor, Leaving) {
  // Enter on position 0 and ESC give back the entry text, while Down keeps the edits even from
  // position 0: after Ctrl+Y, Enter returns "abc" and Down a blank field. ESC away from position 0
  // takes two presses to leave, the first one restoring the text and switching to insert mode. ESC
  // on position 0 restores the text but not the screen, which is why that case sets `shown`.
  const Case cases[] = {
      {"Enter on position 0 restores the entry text, on the screen too", Wide("abc"), "xyz<Home><Enter>",
       "abc", 0, EditEnd::Enter, 0, Shape::kTall},
      {"Enter elsewhere returns the edited text", Wide("abc"), "<Right>x<Enter>", "axc", 2, EditEnd::Enter, 0,
       Shape::kTall},
      {"Up", Wide("abc"), "<Right><Up>", "abc", 1, EditEnd::Up, 0, Shape::kTall},
      {"Down returns the edited text", Wide("abc"), "<Right>x<Down>", "axc", 2, EditEnd::Down, 0,
       Shape::kTall},
      {"ESC on position 0 leaves at once", Wide("abc"), "<Esc>", "abc", 0, EditEnd::EscapeAtStart, 0,
       Shape::kTall},
      {"ESC elsewhere restores, goes to position 0 and to insert mode", kEight,
       "<Right>xy<Right><Right><Esc>", kEight, 0, kStillEditing, 0, Shape::kLow},
      {"a second ESC leaves with the entry text", kEight, "<Right>xy<Right><Right><Esc><Esc>", kEight, 0,
       EditEnd::EscapeAtStart, 0, Shape::kLow},
      {"ESC on position 0 after a change leaves without redrawing", Wide("abc"), "x<Home><Esc>", "abc", 0,
       EditEnd::EscapeAtStart, 0, Shape::kTall, "Xbc"},
      {"Ctrl+Y then Enter returns the entry text", Wide("abc"), "<Right><C-Y><Enter>", "abc", 0,
       EditEnd::Enter, 0, Shape::kTall},
      {"Ctrl+Y then Down returns a blank field", Wide("abc"), "<Right><C-Y><Down>", "", 0, EditEnd::Down, 0,
       Shape::kTall},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LineEditor, WordLeftAndRight) {
  // Word left goes to the start of the word before the current one, not of the current one. In "ab
  // cd ef" the f is at 7 and its word starts at 6, yet the cursor lands on 3, the c. With no
  // earlier word it goes to 0, even onto a space.
  const Case cases[] = {
      {"left from the f", Wide("ab cd ef"), Right(7) + "<C-Left>", "ab cd ef", 3, kStillEditing, 0,
       Shape::kTall},
      {"left from the e", Wide("ab cd ef"), Right(6) + "<C-Left>", "ab cd ef", 3, kStillEditing, 0,
       Shape::kTall},
      {"left from the space after cd", Wide("ab cd ef"), Right(5) + "<C-Left>", "ab cd ef", 3, kStillEditing,
       0, Shape::kTall},
      {"left from the b", Wide("ab cd ef"), Right(1) + "<C-Left>", "ab cd ef", 0, kStillEditing, 0,
       Shape::kTall},
      {"left with no word before lands on the leading space", Wide(" ab"), Right(2) + "<C-Left>", " ab", 0,
       kStillEditing, 0, Shape::kTall},
      {"left from past the end, as from inside the last word", "ab cd efg", "<End>x<C-Left>", "ab cd efx", 3,
       kStillEditing, 0, Shape::kTall},
      {"right from the a", Wide("ab cd"), "<C-Right>", "ab cd", 3, kStillEditing, 0, Shape::kTall},
      {"right from the last word goes to the last position", Wide("ab cd"), Right(3) + "<C-Right>", "ab cd",
       47, kStillEditing, 0, Shape::kTall},
      {"right from spaces goes to the next word", Wide("ab   cd"), Right(2) + "<C-Right>", "ab   cd", 5,
       kStillEditing, 0, Shape::kTall},
      {"right with no space before the end stops on the last position", kEight, "<C-Right>", kEight, 7,
       kStillEditing, 0, Shape::kTall},
      {"right from past the end stays there", kEight, "<End>x<C-Right>", "abcdefgx", 8, kStillEditing, 0,
       Shape::kTall},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LineEditor, CtrlQThenY) {
  // The y counts as a command only in lower case. On position 0 it is made a capital first and is
  // therefore typed. In the last case the cursor goes from 1 to 0 and then to 2, so the y blanks
  // from index 2 and leaves "ab"; the Tab accounts for the one tone.
  const Case cases[] = {
      {"Ctrl+Q, Right, y blanks from the y to the end", kEight, "<Right><C-Q><Right>y", "ab", 2,
       kStillEditing, 0, Shape::kTall},
      {"Ctrl+Q, x, y types both letters", kEight, "<Right><C-Q>xy", "axydefgh", 3, kStillEditing, 0,
       Shape::kTall},
      {"an upper-case Y cancels it and is typed", kEight, "<Right><C-Q>Yy", "aYydefgh", 3, kStillEditing, 0,
       Shape::kTall},
      {"on position 0 the y is capitalised and blanks nothing", kEight, "<C-Q>y", "Ybcdefgh", 1,
       kStillEditing, 0, Shape::kTall},
      {"past the end it blanks the last character", kEight, "<End>x<C-Q>y", "abcdefg", 7, kStillEditing, 1,
       Shape::kTall},
      {"in insert mode", kEight, "<Right><Ins><C-Q>y", "a", 1, kStillEditing, 0, Shape::kLow},
      {"keys that type nothing leave it pending", kEight, "<Right><C-Q><Left><Ins><Ins><Tab><Right><Right>y",
       "ab", 2, kStillEditing, 1, Shape::kTall},
  };
  for (const Case& c : cases) Check(c);
}

// The capitals setting: word starts as typed, as capitals, or as capitals except in an
// address, whose first letter goes back to lower case as soon as the word is one.
TEST(LineEditor, CapitalsOffAndSmart) {
  const struct {
    CaseMode mode;
    const char* keys;
    const char* text;
  } cases[] = {
      {CaseMode::Off, "hans.mueller@web.de", "hans.mueller@web.de"},
      {CaseMode::Off, "8 rue de la paix", "8 rue de la paix"},
      {CaseMode::Words, "hans.mueller@web.de", "Hans.mueller@web.de"},
      {CaseMode::Smart, "hans.mueller@web.de", "hans.mueller@web.de"},
      {CaseMode::Smart, "hans.mueller@", "hans.mueller@"},
      {CaseMode::Smart, "hans.mueller", "Hans.mueller"},  // no address yet
      {CaseMode::Smart, "van der berg", "Van Der Berg"},
      {CaseMode::Smart, "mail hans@web.de", "Mail hans@web.de"},
      {CaseMode::Smart, "www.example.org", "www.example.org"},
      {CaseMode::Smart, "see https://example.org", "See https://example.org"},
      {CaseMode::Smart, "mailto:ann@x.org", "mailto:ann@x.org"},
      {CaseMode::Smart, "Hans@web.de", "Hans@web.de"},       // a capital typed with Shift stays
      {CaseMode::Smart, "hx<BS>ans@web.de", "hans@web.de"},  // a typing slip mended on the way
      {CaseMode::Smart, "ann<Left>@", "An@"},                // the cursor moved: a capital typed before stays
      {CaseMode::Smart, "<Ins>hans.mueller@", "hans.mueller@"},  // insert mode alike
      {CaseMode::Smart, "tel 089 x@y", "Tel 089 x@y"},
      {CaseMode::Words, "<x82>milie <xA4>u<xA4>ez",
       "\x90milie \xA5u\xA4"
       "ez"},                                                              // Émilie Ñuñez
      {CaseMode::Smart, "<x82>milie@example.fr", "\x82milie@example.fr"},  // É taken back to é
      {CaseMode::Smart, "<x94>lafur@", "\x94lafur@"},                      // Ö to ö
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig r;
    r.caseMode = c.mode;
    std::string text = Wide("");
    EXPECT_EQ(r.Edit(text, c.keys), kStillEditing);
    const std::string expected = Wide(c.text);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(r.Shown(48), expected);  // on the screen at once
  }
}

// The key decoder's take-back (a Greek or Cyrillic word spelled anew) removes the last
// letter typed only where it reached the field: at the field's end a letter that found
// no room is taken back without touching the one before it, which Backspace would.
TEST(LineEditor, TakeBackRemovesOnlyWhatReachedTheField) {
  const struct {
    const char* before;
    const char* keys;  // the decoder's keys for "A", then "ΘΕ"
    const char* after;
  } cases[] = {
      {"    ", "ATh<TakeBack>HE", "ATHE"},
      {"   ", "ATh<TakeBack>HE", "ATH"},
      {"  ", "ATh<TakeBack>HE", "AT"},  // h, H and E never reached it
      {"  ", "ATh<BS>", "A "},          // Backspace still takes the letter before
      {"xyzw", "<Ins>Th<TakeBack>HE", "THEx"},
      {"xyz", "<Ins><End>Th<TakeBack>HE", "xyT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " " + c.keys);
    Rig r;
    r.caseMode = CaseMode::Off;
    std::string text = c.before;
    EXPECT_EQ(r.Edit(text, c.keys), kStillEditing);
    EXPECT_EQ(text, c.after);
  }
}

TEST(LineEditor, CtrlQStaysPendingIntoTheNextField) {
  Rig r;
  std::string first = Wide("one");
  std::string second = Wide("two");
  EXPECT_EQ(r.Edit(first, "<C-Q><Down>"), EditEnd::Down);
  EXPECT_TRUE(r.state.quickPrefix);
  // The Right is needed because on position 0 the y would become a capital and be typed. From
  // index 1 it blanks the rest of "two" and leaves "t", and Enter away from position 0 keeps that
  // change.
  EXPECT_EQ(r.Edit(second, "<Right>y<Enter>"), EditEnd::Enter);
  EXPECT_EQ(second, Wide("t"));
  EXPECT_FALSE(r.state.quickPrefix);

  // A character typed in the first field cancels it.
  first = Wide("one");
  second = Wide("two");
  EXPECT_EQ(r.Edit(first, "<C-Q><Right>-<Down>"), EditEnd::Down);
  // With the prefix cancelled by the dash, the same keys type the y over the w instead of
  // blanking.
  EXPECT_EQ(r.Edit(second, "<Right>y<Enter>"), EditEnd::Enter);
  EXPECT_EQ(first, Wide("o-e"));
  EXPECT_EQ(second, Wide("tyo"));
}

TEST(LineEditor, KeysWithoutAUseSoundTheToneAndChangeNothing) {
  const KeyString keys[] = {
      "\t",
      "\x01",  // Ctrl+A
      "\x1F",
      KeyString("\0\0", 2),  // a character the keyboard cannot type
      ExtendedKey(kScanF1),  // F1 while the event is not armed
      ExtendedKey(kScanF10),
      ExtendedKey(FunctionKeyScan(1, Modifier::kShift)),  // F1 with a modifier is not F1
      ExtendedKey(FunctionKeyScan(1, Modifier::kCtrl)),
      ExtendedKey(FunctionKeyScan(1, Modifier::kAlt)),
      ExtendedKey(kScanF12),
      ExtendedKey(kScanShiftTab),
      ExtendedKey(kScanPgUp),
      ExtendedKey(kScanPgDn),
      ExtendedKey(kScanCtrlHome),
      ExtendedKey(kScanCtrlEnd),
      ExtendedKey(0x85),  // a negative key code
  };
  for (const KeyString& key : keys) {
    SCOPED_TRACE("key code " + std::to_string(static_cast<int>(KeyCodeOf(key))));
    Rig r;
    // Starting from position 1 shows a wrong move in either direction; on position 0 a step to the
    // left would go unnoticed. The Right is silent, so the one tone belongs to the key under test.
    r.face.TypeKeys({ExtendedKey(kScanRight), key});
    std::string text = kEight;
    r.console.PositionCursor({.row = kRow, .column = kColumn});
    // The exception also proves that the key did not leave the field, since EditLine would then
    // have returned.
    EXPECT_THROW(EditLine(r.console, r.state, text, CaseMode::Words), ScriptEnded);
    EXPECT_EQ(text, kEight);
    EXPECT_EQ(r.Pos(), 1);
    EXPECT_EQ(r.face.tones(), 1);
  }
}

// After a tick has written over the field and moved the cursor, the next key finds the
// whole field drawn again, in the current colours, and the cursor back on it.
TEST(LineEditor, RedrawsTheWholeFieldBeforeEveryKey) {
  Rig r;
  // The tick overwrites the first eight columns in red, then sets the field's colours again,
  // because the redraw uses whatever colours are current. It leaves the cursor hidden elsewhere,
  // so the editor has to remember its own position for the c to land on index 2.
  r.console.ArmTick([&r] {
    r.console.SetColours(Colour::Red, Colour::Black);
    r.console.PositionCursor({.row = kRow, .column = kColumn});
    r.console.WriteText("########", false);
    r.console.SetColours(Colour::Black, Colour::LightGrey);
    r.console.PositionCursor({.row = 1, .column = 61, .visible = false});
  });
  std::string text = Wide("");
  EXPECT_EQ(r.Edit(text, "ab<tick>c"), kStillEditing);
  EXPECT_EQ(text, Wide("Abc"));
  EXPECT_EQ(r.Shown(48), Wide("Abc"));
  // Checks all 48 columns, not just the eight the tick wrote over, so a redraw in wrong colours
  // shows anywhere in the field.
  for (int column = kColumn; column < kColumn + 48; ++column) {
    EXPECT_EQ(r.console.screen().At(kRow, column).fore, Colour::Black) << column;
    EXPECT_EQ(r.console.screen().At(kRow, column).back, Colour::LightGrey) << column;
  }
  EXPECT_EQ(r.console.CursorRow(), kRow);
  EXPECT_EQ(r.Pos(), 3);
  EXPECT_TRUE(r.console.screen().cursor().visible);
}

// Long runs of random editing keys: the field keeps its width and the cursor stays
// between the first position and the column after the field.
TEST(LineEditor, WidthNeverChanges) {
  // Holds no key that leaves a field, such as Enter, ESC, Up or Down, so each run goes on until
  // its keys are used up. Adding one would break the ScriptEnded check below.
  const std::vector<KeyString> pool = [] {
    std::vector<KeyString> keys =
        ParseKeys("ay Y<BS><Del><Left><Right><Home><End><Ins><C-Y><C-Q><C-Left><C-Right><Tab>");
    keys.push_back(ExtendedKey(0x85));
    return keys;
  }();
  // The fixed seed gives the same keys on every execution, so a failing run can be repeated by its
  // number.
  std::mt19937 random(1991);
  for (int run = 0; run < 200; ++run) {
    Rig r;
    std::vector<KeyString> keys;
    for (int i = 0; i < 60; ++i) keys.push_back(pool[random() % pool.size()]);
    r.face.TypeKeys(keys);
    std::string text = Wide("Anna Marie Olsen");
    r.console.PositionCursor({.row = kRow, .column = kColumn});
    EXPECT_THROW(EditLine(r.console, r.state, text, CaseMode::Words), ScriptEnded);
    ASSERT_EQ(text.size(), 48u) << "run " << run;
    ASSERT_GE(r.Pos(), 0) << "run " << run;
    ASSERT_LE(r.Pos(), 48) << "run " << run;
    // Screen and text can be compared directly because the pool has no ESC, which on position 0
    // leaves the old edits on the screen.
    ASSERT_EQ(r.Shown(48), text) << "run " << run;
  }
}

}  // namespace
}  // namespace norvella
