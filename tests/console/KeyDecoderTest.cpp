// The key decoder as a table: the reads a terminal delivers (each chunk one read, or the
// ESC timeout running out between them) and the key strings they must give, written in
// the key notation of the tests ("<C-Left>", "<x82>" for code 130).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Cp437.h"
#include "console/KeyDecoder.h"
#include "console/Keys.h"

namespace norvella {
namespace {

// Stands in a chunk list for "the ESC timeout runs out here".
const std::string kTimeout = "<timeout>";

// The test notation plus the keys ParseKeys has no name for.
std::vector<KeyString> Keys(std::string_view notation) {
  const std::pair<std::string_view, KeyString> own[] = {
      {"<none>", KeyString(2, '\0')},  // a character without a code page 437 code
      {"<C-Up>", ExtendedKey(141)},
      {"<C-Down>", ExtendedKey(145)},
  };
  std::vector<KeyString> keys;
  while (!notation.empty()) {
    size_t cut = notation.size();
    const KeyString* found = nullptr;
    size_t foundLength = 0;
    for (const auto& [name, key] : own) {
      const size_t at = notation.find(name);
      if (at < cut) {
        cut = at;
        found = &key;
        foundLength = name.size();
      }
    }
    for (KeyString& key : ParseKeys(notation.substr(0, cut))) keys.push_back(key);
    if (!found) break;
    keys.push_back(*found);
    notation.remove_prefix(cut + foundLength);
  }
  return keys;
}

std::string Show(const std::vector<KeyString>& keys) {
  std::string text;
  for (const KeyString& key : keys) {
    text += "[";
    for (size_t i = 0; i < key.size(); ++i) {
      if (i) text += ",";
      text += std::to_string(static_cast<unsigned char>(key[i]));
    }
    text += "]";
  }
  return text;
}

struct Case {
  std::vector<std::string> chunks;
  const char* expected;
};

std::vector<KeyString> Decode(KeyDecoder& decoder, const std::vector<std::string>& chunks) {
  std::deque<KeyString> out;
  for (const std::string& chunk : chunks) {
    if (chunk == kTimeout) {
      decoder.Timeout(out);
    } else {
      decoder.Feed(chunk, out);
    }
  }
  return {out.begin(), out.end()};
}

// Every way to deliver `bytes` without a pause: in one read, byte by byte, and in two
// reads split at each position.
std::vector<std::vector<std::string>> Deliveries(const std::string& bytes) {
  std::vector<std::vector<std::string>> ways = {{bytes}, {}};
  for (char byte : bytes) ways[1].emplace_back(1, byte);
  for (size_t cut = 1; cut < bytes.size(); ++cut) ways.push_back({bytes.substr(0, cut), bytes.substr(cut)});
  return ways;
}

// Each case as its chunks say; a case without a timeout also in every other delivery of
// the same bytes, which must give the same keys.
void RunCases(const std::vector<Case>& cases, const std::vector<ExtraKey>& extraKeys = {}) {
  for (const Case& c : cases) {
    std::vector<std::vector<std::string>> ways = {c.chunks};
    if (std::find(c.chunks.begin(), c.chunks.end(), kTimeout) == c.chunks.end()) {
      std::string whole;
      for (const std::string& chunk : c.chunks) whole += chunk;
      for (auto& way : Deliveries(whole)) ways.push_back(std::move(way));
    }
    for (const auto& way : ways) {
      KeyDecoder decoder(extraKeys);
      std::string input;
      for (const std::string& chunk : way) {
        input += "{";
        input += Cp437TextToUtf8(chunk);
        input += "}";
      }
      EXPECT_EQ(Show(Decode(decoder, way)), Show(Keys(c.expected))) << "input " << input;
    }
  }
}

TEST(KeyDecoder, PlainBytes) {
  RunCases({
      {{"a"}, "a"},
      {{"Hello, World!"}, "Hello, World!"},
      {{"\r"}, "<Enter>"},
      {{"\t"}, "<Tab>"},
      {{"\x11\x19"}, "<C-Q><C-Y>"},
      {{"\x7f"}, "<BS>"},  // what most terminals send for Backspace
      {{"\x08"}, "<BS>"},
      {{std::string("a\0b", 3)}, "ab"},  // NUL would become half an extended key
      {{"\x03\x1a"}, "<x03><x1A>"},      // other control keys pass as they are
  });
}

TEST(KeyDecoder, CursorAndEditingKeysOfEveryTerminal) {
  RunCases({
      {{"\x1b[A\x1b[B\x1b[C\x1b[D"}, "<Up><Down><Right><Left>"},
      {{"\x1bOA\x1bOB\x1bOC\x1bOD"}, "<Up><Down><Right><Left>"},  // application cursor mode
      {{"\x1b[H\x1b[F\x1bOH\x1bOF"}, "<Home><End><Home><End>"},
      {{"\x1b[1~\x1b[4~"}, "<Home><End>"},  // tmux, the Linux console
      {{"\x1b[7~\x1b[8~"}, "<Home><End>"},  // rxvt
      {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, "<Ins><Del><PgUp><PgDn>"},
      {{"\x1b[Z"}, "<S-Tab>"},
      {{"\x1b\t"}, "<S-Tab>"},             // the Linux console
      {{"\x1b[a\x1b[d"}, "<Up><Left>"},    // rxvt's Shift+arrows
      {{"\x1b[2$\x1b[3$"}, "<Ins><Del>"},  // rxvt's Shift+Ins, Shift+Del
  });
}

TEST(KeyDecoder, FunctionKeysOfEveryTerminal) {
  RunCases({
      {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}, "<F1><F2><F3><F4>"},
      {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}, "<F1><F2><F3><F4><F5>"},
      {{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, "<F1><F2><F3><F4><F5>"},
      {{"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}, "<F6><F7><F8><F9><F10>"},
      {{"\x1b[23~\x1b[24~"}, "<F11><F12>"},
  });
}

// Only F1 itself is the save key: with any modifier it is another key, which the editor
// answers with the tone.
TEST(KeyDecoder, ModifiedFunctionKeysAreNotThePlainKeys) {
  RunCases({
      {{"\x1b[1;2P\x1b[1;5P\x1b[1;3P"}, "<S-F1><C-F1><A-F1>"},  // xterm
      {{"\x1b[1;9P\x1b[1;6P\x1b[1;8P"}, "<A-F1><C-F1><A-F1>"},  // Meta; Ctrl+Shift; all three
      {{"\x1bO2P\x1bO5Q"}, "<S-F1><C-F2>"},                     // older xterm
      {{"\x1b[2P"}, "<S-F1>"},
      {{"\x1b[11;2~\x1b[15;5~\x1b[21;3~"}, "<S-F1><C-F5><A-F10>"},
      {{"\x1b[23;2~\x1b[24;5~\x1b[23;3~"}, "<S-F11><C-F12><A-F11>"},
      {{"\x1b[11^\x1b[11$\x1b[11@"}, "<C-F1><S-F1><C-F1>"},  // rxvt
      {{"\x1b[25~\x1b[34~"}, "<S-F1><S-F8>"},                // the Linux console's Shift
  });
}

TEST(KeyDecoder, ModifiersOnCursorKeys) {
  RunCases({
      {{"\x1b[1;5D\x1b[1;5C"}, "<C-Left><C-Right>"},
      {{"\x1b[5D\x1b[5C"}, "<C-Left><C-Right>"},  // older xterm
      {{"\x1bOd\x1bOc"}, "<C-Left><C-Right>"},    // rxvt
      {{"\x1bO5D"}, "<C-Left>"},
      {{"\x1b[1;5H\x1b[1;5F"}, "<C-Home><C-End>"},
      {{"\x1b[7^\x1b[8^"}, "<C-Home><C-End>"},                         // rxvt
      {{"\x1b[1;6D\x1b[1;7C\x1b[1;8D"}, "<C-Left><C-Right><C-Left>"},  // Ctrl with Shift or Alt
      {{"\x1b[1;2D\x1b[1;3C\x1b[1;4A"}, "<Left><Right><Up>"},          // no Ctrl: the plain key
      {{"\x1b[1;5A\x1b[1;5B\x1bOa\x1bOb"}, "<C-Up><C-Down><C-Up><C-Down>"},
      {{"\x1b[3;5~\x1b[5;2~\x1b[4;5~"}, "<Del><PgUp><C-End>"},
      {{"\x1b[1;5:1D"}, "<C-Left>"},  // a sub-parameter is ignored
  });
}

TEST(KeyDecoder, SeveralKeysInOneReadComeInOrder) {
  RunCases({
      {{"ab\x1b[Acd\x1bOP\r"}, "ab<Up>cd<F1><Enter>"},
      {{"\x1b[D\x1b[D\x7f\x7fxy"}, "<Left><Left><BS><BS>xy"},
      {{"J\xc3\xa9r\xc3\xb4me\t"}, "J<x82>r<x93>me<Tab>"},
  });
}

TEST(KeyDecoder, SequencesWithoutAKeyAreSwallowedWhole) {
  RunCases({
      {{"\x1b[200~x\x1b[201~"}, "x"},  // bracketed paste markers
      {{"\x1b[?1;2cA"}, "A"},          // a device attributes reply
      {{"\x1b[E\x1b[G\x1b[99~"}, ""},  // keypad 5, an unknown number
      {{"\x1b[I\x1b[O"}, ""},          // focus in and out
      {{"\x1bOz!"}, "!"},
      {{"\x1b[[Z."}, "."},
      {{"\x1b[1 q+"}, "+"},  // an intermediate byte: not a key
  });
}

TEST(KeyDecoder, EscBeforeAByteThatStartsNoSequenceIsTheEscKey) {
  RunCases({
      {{"\x1bx"}, "<Esc>x"},  // Alt+x
      {{"\x1b\r"}, "<Esc><Enter>"},
      {{"\x1b\x1b[A"}, "<Esc><Up>"},  // Alt+Up in rxvt
      {{"\x1b\xc3\xa9"}, "<Esc><x82>"},
      {{"\x1bO\x01"}, "<Esc>O<x01>"},
  });
}

TEST(KeyDecoder, BrokenSequencesGiveUpAtTheFirstByteThatCannotBelong) {
  RunCases({
      {{"\x1b[1\rx"}, "<Enter>x"},
      {{"\x1b[1;\x1b[B"}, "<Down>"},
      {{"\x1b[[\x7f"}, "<BS>"},
      {{"\x1bO5\r"}, "<Enter>"},
  });
  // A sequence that never ends is dropped rather than held for ever.
  KeyDecoder decoder;
  std::deque<KeyString> out;
  decoder.Feed("\x1b[" + std::string(200, '1'), out);
  decoder.Feed("\ra", out);
  EXPECT_EQ(Show({out.begin(), out.end()}), Show(Keys("<Enter>a")));
}

// Longer than any key (a terminal's long reply, garbage): dropped whole, its final byte
// included, however the reads cut it.
TEST(KeyDecoder, OverlongSequencesAreSwallowedWhole) {
  const std::string reply = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";  // device attributes
  RunCases({
      {{reply + "x"}, "x"},
      {{"\x1b[" + std::string(100, '1') + "~ab"}, "ab"},
      {{"\x1b[" + std::string(26, '0') + "1;5D"}, "<C-Left>"},  // 32 bytes: still a key
      {{"\x1b[" + std::string(27, '0') + "1;5Dx"}, "x"},        // 33: not one
      {{"\x1b[" + std::string(60, ';') + "\rz"}, "<Enter>z"},
      {{"\x1bO" + std::string(40, '5') + "Pq"}, "q"},
      {{"\x1b[" + std::string(40, '1') + "\x1b[A"}, "<Up>"},
      // One that never ends is dropped only until the ESC timeout.
      {{"\x1b[" + std::string(40, '1'), kTimeout, "a1"}, "a1"},
      {{"\x1b[" + std::string(40, '1'), "11", kTimeout, "a"}, "a"},
  });
}

TEST(KeyDecoder, ReadsSplitInsideASequence) {
  RunCases({
      {{"\x1b", "[A"}, "<Up>"},
      {{"\x1b[", "A"}, "<Up>"},
      {{"\x1b", "[", "1", ";", "5", "D"}, "<C-Left>"},
      {{"\x1bO", "P"}, "<F1>"},
      {{"\x1b[[", "A"}, "<F1>"},
      {{"a\x1b[1", "5~b"}, "a<F5>b"},
      // Three bytes and more are a sequence on its way, not a typed ESC: no timeout.
      {{"\x1b[1", kTimeout, ";5D"}, "<C-Left>"},
  });
}

TEST(KeyDecoder, EscTimeout) {
  RunCases({
      {{"\x1b"}, ""},  // still waiting
      {{"\x1b", kTimeout}, "<Esc>"},
      {{"x\x1b", kTimeout, "y"}, "x<Esc>y"},
      {{"\x1b", kTimeout, "[A"}, "<Esc>[A"},
      {{"\x1b[", kTimeout}, "<Esc>["},  // ESC, then a typed "[" within the timeout
      {{"\x1bO", kTimeout}, "<Esc>O"},
      {{"\x1b", kTimeout, kTimeout}, "<Esc>"},
      {{"a", kTimeout}, "a"},
      {{"\x1b", kTimeout, "\x1b", kTimeout}, "<Esc><Esc>"},
  });
}

TEST(KeyDecoder, EscapePendingOnlyWhileATimeoutWouldDecide) {
  const struct {
    const char* bytes;
    bool pending;
  } cases[] = {
      {"\x1b", true},  {"\x1b[", true}, {"\x1bO", true},   {"\x1b[1", false},
      {"\xc3", false}, {"a", false},    {"\x1b[A", false}, {"\x1bx", false},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    std::deque<KeyString> out;
    decoder.Feed(c.bytes, out);
    EXPECT_EQ(decoder.EscapePending(), c.pending) << Cp437TextToUtf8(c.bytes);
  }
}

TEST(KeyDecoder, Utf8CharactersBecomeTheirCodePage437Codes) {
  RunCases({
      {{"\xc3\xa9"}, "<x82>"},      // é
      {{"\xc2\xbd"}, "<xAB>"},      // ½
      {{"\xe2\x96\x91"}, "<xB0>"},  // ░
      {{"\xc3\x9f"}, "<xE1>"},      // ß
      {{"\xe2\x84\xa6"}, "<xEA>"},  // the ohm sign reads as Ω
      {{"\xc2\xa0"}, "<xFF>"},      // no-break space
      {{"\xc3", "\xa9"}, "<x82>"},
      {{"\xe2", "\x96", "\x91"}, "<xB0>"},
      {{"\xf0\x9f", "\x98\x80x"}, "<none>x"},  // an emoji has no code
  });
}

// A letter code page 437 lacks comes as its nearest letters, the ones import gives it.
TEST(KeyDecoder, LettersTheCodePageLacksBecomeTheirNearest) {
  RunCases({
      {{"\xc5\x81ukasz"}, "Lukasz"},             // Ł
      {{"Dvo\xc5\x99\xc3\xa1k"}, "Dvor<xA0>k"},  // ř, and á which the code page has
      {{"Nguy\xe1\xbb\x85n"}, "Nguyen"},         // ễ
      {{"\xc3\x98"}, "O"},                       // Ø
      {{"\xc5\x93"}, "oe"},                      // œ as two letters
      {{"\xc5", "\x82"}, "l"},                   // ł arriving in two pieces
      {{"\xe2\x82\xac"}, "EUR"},                 // the euro sign as import writes it
      {{"\xe2\x98\xba"}, ":)"},                  // ☺, whose code 1 is a control key, as import writes it
  });
}

// Greek and Cyrillic come in Latin letters, a word spelled as import spells it, even the
// Greek letters code page 437 holds for mathematics. Where a later letter changes the
// spelling of the earlier ones, a take-back key removes what changed.
TEST(KeyDecoder, GreekAndCyrillicWordsComeInLatinLetters) {
  RunCases({
      {{"Γιώργος Παπαδόπουλος"}, "Giorgos Papadopoulos"},  // Γ α π δ are in the code page
      {{"ольга иванова"}, "olga ivanova"},                 // the soft sign has no letter
      {{"Дмитрий Смирнов"}, "Dmitriy Smirnov"},
      {{"Жанна"}, "Zhanna"},
      {{"ЖАННА"}, "Zh<TakeBack>HANNA"},  // a capital word: Zh becomes ZH once A follows
      {{"ΘΕΟΔΩΡΟΣ"}, "Th<TakeBack>HEODOROS"},
      {{"ΑΘΗΝΑ"}, "ATHINA"},  // the capital before already tells
      {{"ΠΑΠΑΔΟΠΟΥΛΟΣ"}, "PAPADOPOULOS"},
      {{"ου"}, "ou"},  // upsilon after omicron
      {{"ΟΥ"}, "OU"},
      {{"υ"}, "y"},
      {{"ο υ"}, "o y"},                      // a word apart
      {{"\xce\xb2"}, "v"},                   // β is beta, not the code page's ß
      {{"\xce\xbf", "\xcf", "\x85"}, "ou"},  // upsilon arriving in pieces
  });
}

// Any other key ends the word: a letter after it is spelled anew.
TEST(KeyDecoder, AnotherKeyEndsTheGreekWord) {
  RunCases({
      {{"ο\x1b[Dυ"}, "o<Left>y"},
      {{"Θ\x7fΕ"}, "Th<BS>E"},
      {{"Θ\x1b", kTimeout, "Ε"}, "Th<Esc>E"},
      {{"Θé", "Ε"}, "Th<x82>E"},
  });
}

TEST(KeyDecoder, InvalidUtf8IsDropped) {
  RunCases({
      {{"\xff\xfe"
        "a"},
       "a"},
      {{"\xa9"
        "a"},
       "a"},  // a continuation byte alone
      {{"\xc3"
        "a"},
       "a"},  // a lead byte without its continuation
      {{"\xc3", "a"}, "a"},
      {{"\xc0\xaf"
        "a"},
       "a"},                       // overlong "/"
      {{"\xe0\x80\xaf"}, ""},      // overlong in three bytes
      {{"\xed\xa0\x80"}, ""},      // a surrogate
      {{"\xf4\x90\x80\x80"}, ""},  // beyond U+10FFFF
      {{"\xc2\x9b"
        "A"},
       "A"},  // C1 CSI as UTF-8 is a control, not a character
      {{"\xc3\x1b[A"}, "<Up>"},
      {{"\xe2\x96\xc3\xa9"}, "<x82>"},
  });
}

TEST(KeyDecoder, ExtraSequencesFromTheTerminalDescription) {
  const std::vector<ExtraKey> extraKeys = {
      {"\x1b[224z", ExtendedKey(kScanF1)},   // a terminal with its own function keys
      {"\x1bOt", ExtendedKey(kScanF1 + 4)},  // takes the place of keypad 4
      {"\x1b"
       "a",
       ExtendedKey(kScanHome)},         // even outside the usual forms
      {"\x08", ExtendedKey(kScanDel)},  // a plain byte is never taken from typing
  };
  RunCases(
      {
          {{"\x1b[224z"}, "<F1>"},
          {{"\x1b[22", "4z"}, "<F1>"},
          {{"\x1bOt"}, "<F5>"},
          {{"\x1b"
            "a\x1b"
            "b"},
           "<Home><Esc>b"},
          {{"\x08"}, "<BS>"},
          {{"\x1b[A\x1bOp"}, "<Up>0"},  // the common forms stay
      },
      extraKeys);
}

// A sequence of the description that a longer one begins with waits for the rest, and
// is its own key when the next byte does not continue it or the ESC timeout runs out.
TEST(KeyDecoder, ADescriptionsSequenceThatBeginsALongerOneWaitsForIt) {
  const std::vector<ExtraKey> extraKeys = {
      {"\x1b"
       "a",
       ExtendedKey(kScanHome)},
      {"\x1b"
       "ab",
       ExtendedKey(kScanEnd)},
      {"\x1b[2", ExtendedKey(kScanIns)},
  };
  RunCases(
      {
          {{"\x1b"
            "ab"},
           "<End>"},
          {{"\x1b"
            "ax"},
           "<Home>x"},
          {{"\x1b"
            "a",
            kTimeout},
           "<Home>"},
          {{"\x1b"
            "a",
            kTimeout, "b"},
           "<Home>b"},
          {{"\x1b[2~"}, "<Ins>~"},  // the description's own sequence counts first
      },
      extraKeys);
  KeyDecoder decoder(extraKeys);
  std::deque<KeyString> out;
  decoder.Feed(
      "\x1b"
      "a",
      out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(decoder.EscapePending());  // so that the face's ESC timeout decides
}

TEST(KeyDecoder, ApplicationKeypad) {
  RunCases({{{"\x1bOM\x1bOp\x1bOy\x1bOk\x1bOX"}, "<Enter>09+="}});
}

}  // namespace
}  // namespace norvella
