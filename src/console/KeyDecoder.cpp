// Decoding works on `pending_` from its start: each step takes one key (or one sequence
// that means nothing to the program) off the front, and a step that needs bytes not yet
// read stops the loop, leaving the tail for the next read. Only the tail can be
// incomplete, so everything before it is always decoded in arrival order.
#include "console/KeyDecoder.h"

#include <algorithm>

#include "base/Cp437.h"
#include "base/NearestLetter.h"
#include "base/Transliteration.h"
#include "base/Utf8.h"
#include "console/Keys.h"

namespace norvella {

namespace {

constexpr char kEsc = '\x1b';
// A CSI sequence longer than this is garbage, not a key; it is dropped.
constexpr size_t kLongestSequence = 32;

// Scan codes of Ctrl with an arrow; the program does not use them, but they are what
// the keyboard gives, and they keep Ctrl+Up from moving like Up.
constexpr Scan kScanCtrlUp = static_cast<Scan>(141);
constexpr Scan kScanCtrlDown = static_cast<Scan>(145);

bool IsFinal(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}

// The numbers of a CSI or SS3 parameter text "1;5"; ":" sub-parameters are ignored.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> numbers;
  int value = 0;
  bool inSub = false;
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(value);
      value = 0;
      inSub = false;
    } else if (c == ':') {
      inSub = true;
    } else if (c >= '0' && c <= '9' && !inSub) {
      value = std::min(value * 10 + (c - '0'), 9999);
    }
  }
  if (!text.empty()) numbers.push_back(value);
  return numbers;
}

// A modifier parameter m carries the bit set m - 1: 1 Shift, 2 Alt, 4 Ctrl.
bool HasCtrl(int modifier) {
  return modifier >= 2 && ((modifier - 1) & 4) != 0;
}

// The modifier of a function key from its parameter m. Alt, and Meta or any other bit
// beyond Shift and Ctrl, counts as Alt, so that no modified F1 is ever taken for F1.
Modifier ModifierOf(int modifier) {
  const int bits = modifier >= 2 ? modifier - 1 : 0;
  if ((bits & ~5) != 0) return Modifier::kAlt;
  if ((bits & 4) != 0) return Modifier::kCtrl;
  if ((bits & 1) != 0) return Modifier::kShift;
  return Modifier::kNone;
}

// The key of a cursor key letter (A-D, H, F), plain or with Ctrl, or of F1-F4 (P-S)
// with the modifier m; 0 when it is none.
unsigned char CursorLetterScan(char letter, int modifier) {
  const bool ctrl = HasCtrl(modifier);
  switch (letter) {
    case 'A':
      return ctrl ? kScanCtrlUp : kScanUp;
    case 'B':
      return ctrl ? kScanCtrlDown : kScanDown;
    case 'C':
      return ctrl ? kScanCtrlRight : kScanRight;
    case 'D':
      return ctrl ? kScanCtrlLeft : kScanLeft;
    case 'H':
      return ctrl ? kScanCtrlHome : kScanHome;
    case 'F':
      return ctrl ? kScanCtrlEnd : kScanEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKeyScan(letter - 'P' + 1, ModifierOf(modifier));
    default:
      return 0;
  }
}

// The function key of ESC [ n ~: F1-F12 by their VT220 numbers (11-15 the old F1-F5),
// and 25-34, the keys beyond F12 that the Linux console sends for Shift with F1-F8; 0
// when n is none of them.
int FunctionKeyOfNumber(int number) {
  static constexpr int kNumbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  static constexpr int kBeyond[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int k = 0; k < 12; ++k) {
    if (kNumbers[k] == number) return k + 1;
  }
  for (int k = 0; k < 8; ++k) {
    if (kBeyond[k] == number) return -(k + 1);  // Shift with F(k + 1)
  }
  return 0;
}

// The key of ESC [ n ~ with the modifier m (and of the same numbers with rxvt's finals
// ^ $ @, which the caller has turned into m); 0 when none.
unsigned char TildeScan(int number, int modifier) {
  const bool ctrl = HasCtrl(modifier);
  switch (number) {
    case 1:
    case 7:
      return ctrl ? kScanCtrlHome : kScanHome;
    case 4:
    case 8:
      return ctrl ? kScanCtrlEnd : kScanEnd;
    case 2:
      return kScanIns;
    case 3:
      return kScanDel;
    case 5:
      return kScanPgUp;
    case 6:
      return kScanPgDn;
    default:
      break;
  }
  const int function = FunctionKeyOfNumber(number);
  if (function > 0) return FunctionKeyScan(function, ModifierOf(modifier));
  if (function < 0) return FunctionKeyScan(-function, Modifier::kShift);
  return 0;
}

void PushScan(unsigned char scan, std::deque<KeyString>& keys) {
  if (scan != 0) keys.push_back(ExtendedKey(scan));
}

// ESC [ parameters final: a key, or nothing for a sequence the program has no key for.
void MapCsi(std::string_view parameters, char final, std::deque<KeyString>& keys) {
  if (!parameters.empty() && parameters[0] >= '<' && parameters[0] <= '?') return;  // replies, not keys
  const std::vector<int> p = Parameters(parameters);
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (p.empty()) return;
    // rxvt says Shift with "$", Ctrl with "^" and both with "@".
    int bits = p.size() >= 2 && p[1] >= 2 ? p[1] - 1 : 0;
    if (final == '$' || final == '@') bits |= 1;
    if (final == '^' || final == '@') bits |= 4;
    PushScan(TildeScan(p[0], bits + 1), keys);
    return;
  }
  if (final == 'Z') {
    PushScan(kScanShiftTab, keys);
    return;
  }
  if (final >= 'a' && final <= 'd') {  // rxvt's Shift with an arrow
    PushScan(CursorLetterScan(static_cast<char>(final - 'a' + 'A'), 1), keys);
    return;
  }
  // ESC [ 1 ; m X from xterm and its kin, ESC [ m X from older terminals.
  const int modifier = p.size() >= 2 ? p[1] : p.size() == 1 ? p[0] : 1;
  PushScan(CursorLetterScan(final, modifier), keys);
}

// ESC O parameters final: cursor keys, F1-F4, rxvt's Ctrl arrows, the keypad in
// application mode.
void MapSs3(std::string_view parameters, char final, std::deque<KeyString>& keys) {
  const std::vector<int> p = Parameters(parameters);
  const int modifier = p.empty() ? 1 : p.back();
  switch (final) {
    case 'a':
      PushScan(kScanCtrlUp, keys);
      return;
    case 'b':
      PushScan(kScanCtrlDown, keys);
      return;
    case 'c':
      PushScan(kScanCtrlRight, keys);
      return;
    case 'd':
      PushScan(kScanCtrlLeft, keys);
      return;
    case 'M':
      keys.push_back("\r");
      return;
    case 'X':
      keys.push_back("=");
      return;
    default:
      break;
  }
  static constexpr std::string_view kKeypad = "*+,-./0123456789";  // j .. y
  if (final >= 'j' && final <= 'y') {
    keys.emplace_back(1, kKeypad[static_cast<size_t>(final - 'j')]);
    return;
  }
  PushScan(CursorLetterScan(final, modifier), keys);
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<ExtraKey> extraKeys) {
  for (ExtraKey& extra : extraKeys) {
    if (extra.bytes.size() >= 2 && extra.bytes[0] == kEsc && !extra.key.empty()) {
      extraKeys_.push_back(std::move(extra));
    }
  }
}

void KeyDecoder::Feed(std::string_view bytes, std::deque<KeyString>& keys) {
  pending_.append(bytes);
  waitingForLonger_ = false;
  size_t at = 0;
  while (at < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(at);
    const auto byte = static_cast<unsigned char>(rest[0]);
    size_t length = 1;
    wordStep_ = false;
    if (skipping_ != Skip::kNone && SkipsOverlong(byte)) {
      // Part of an over-long sequence, or its final byte.
    } else if (byte == 0x1B) {
      if (DecodeEscape(rest, length, keys) == Parse::kIncomplete) break;
    } else if (byte >= 0x80) {
      if (DecodeUtf8(rest, length, keys) == Parse::kIncomplete) break;
    } else if (byte == 0) {
      // NUL (Ctrl+Space) would be read as the first half of an extended key.
    } else if (byte == 127 || byte == 8) {
      keys.push_back("\b");
    } else {
      keys.emplace_back(1, static_cast<char>(byte));
    }
    if (!wordStep_) {
      wordRun_.clear();
      wordLatin_.clear();
    }
    at += length;
  }
  pending_.erase(0, at);
}

// While an over-long sequence is being swallowed: true for a byte that belongs to it,
// which is dropped. Its final byte is the last dropped; any other byte ends it and is
// decoded as it stands.
bool KeyDecoder::SkipsOverlong(unsigned char byte) {
  const bool csi = skipping_ == Skip::kCsi;
  const bool inside =
      csi ? (byte >= 0x20 && byte <= 0x3F && byte != '$') : ((byte >= '0' && byte <= '9') || byte == ';');
  if (inside) return true;
  skipping_ = Skip::kNone;
  return IsFinal(byte) || (csi && byte == '$');
}

bool KeyDecoder::EscapePending() const {
  if (skipping_ != Skip::kNone && pending_.empty()) return true;
  return !pending_.empty() && pending_[0] == kEsc && (pending_.size() <= 2 || waitingForLonger_);
}

void KeyDecoder::Timeout(std::deque<KeyString>& keys) {
  if (!EscapePending()) return;
  wordRun_.clear();
  wordLatin_.clear();
  if (skipping_ != Skip::kNone && pending_.empty()) {
    // An over-long sequence that never ended: what is typed next is typed.
    skipping_ = Skip::kNone;
    return;
  }
  if (waitingForLonger_) {
    // No longer sequence came: the longest one of the description that is here counts.
    const ExtraKey* best = LongestExtraAtStart(pending_);
    const std::string rest = pending_.substr(best->bytes.size());
    pending_.clear();
    keys.push_back(best->key);
    Feed(rest, keys);
    return;
  }
  const std::string rest = pending_.substr(1);
  pending_.clear();
  keys.push_back("\x1b");
  Feed(rest, keys);
}

const ExtraKey* KeyDecoder::LongestExtraAtStart(std::string_view bytes) const {
  const ExtraKey* best = nullptr;
  for (const ExtraKey& extra : extraKeys_) {
    if (bytes.substr(0, extra.bytes.size()) == extra.bytes) {
      if (!best || extra.bytes.size() > best->bytes.size()) best = &extra;
    }
  }
  return best;
}

// One step at an ESC. `length` gets the bytes used; ESC before a byte that starts no
// sequence is the ESC key, and that byte is decoded as the next key (Alt+x gives ESC, x).
KeyDecoder::Parse KeyDecoder::DecodeEscape(std::string_view bytes, size_t& length,
                                           std::deque<KeyString>& keys) {
  // The terminal's own description first: the longest of its sequences that is here,
  // once no longer one of them can still be on its way.
  const ExtraKey* best = LongestExtraAtStart(bytes);
  bool longerPossible = false;
  for (const ExtraKey& extra : extraKeys_) {
    if (extra.bytes.size() > bytes.size() && extra.bytes.compare(0, bytes.size(), bytes) == 0) {
      longerPossible = true;
    }
  }
  if (best && longerPossible) {
    waitingForLonger_ = true;
    return Parse::kIncomplete;
  }
  if (best) {
    keys.push_back(best->key);
    length = best->bytes.size();
    return Parse::kDone;
  }

  if (bytes.size() < 2) return Parse::kIncomplete;
  const char kind = bytes[1];
  if (kind == '\t') {
    PushScan(kScanShiftTab, keys);  // the Linux console's Shift+Tab
    length = 2;
    return Parse::kDone;
  }
  if (kind != '[' && kind != 'O') {
    if (longerPossible) return Parse::kIncomplete;
    keys.push_back("\x1b");
    length = 1;
    return Parse::kDone;
  }
  if (bytes.size() < 3) return Parse::kIncomplete;

  if (kind == '[' && bytes[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
    if (bytes.size() < 4) return Parse::kIncomplete;
    const auto final = static_cast<unsigned char>(bytes[3]);
    if (!IsFinal(final)) {
      length = 3;  // broken off: the byte after it is a key of its own
      return Parse::kDone;
    }
    if (final >= 'A' && final <= 'E') PushScan(static_cast<unsigned char>(kScanF1 + final - 'A'), keys);
    length = 4;
    return Parse::kDone;
  }

  // Parameter bytes, then (CSI only) intermediate bytes, then the final byte. rxvt ends
  // its Shift keys with "$", which is an intermediate byte elsewhere; no key of another
  // terminal uses that one, so here it is final.
  size_t at = 2;
  const size_t parameterStart = at;
  // The scan stops at the longest length a key can have, whether or not the rest is
  // here yet, so that an over-long sequence is cut at the same byte however it arrives.
  const size_t end = std::min(bytes.size(), kLongestSequence);
  if (kind == '[') {
    while (at < end && bytes[at] >= 0x30 && bytes[at] <= 0x3F) ++at;
  } else {
    while (at < end && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) ++at;
  }
  const size_t parameterEnd = at;
  if (kind == '[') {
    while (at < end && bytes[at] >= 0x20 && bytes[at] <= 0x2F && bytes[at] != '$') ++at;
  }
  if (at >= kLongestSequence) {
    // Garbage, not a key: the rest of it, up to its final byte, is dropped as it comes.
    skipping_ = kind == '[' ? Skip::kCsi : Skip::kSs3;
    length = at;
    return Parse::kDone;
  }
  if (at == bytes.size()) return Parse::kIncomplete;
  const auto final = static_cast<unsigned char>(bytes[at]);
  if (!IsFinal(final) && !(kind == '[' && final == '$')) {
    if (kind == 'O' && at == 2) {
      keys.push_back("\x1b");  // ESC, then "O" as a typed character
      length = 1;
    } else {
      length = at;
    }
    return Parse::kDone;
  }
  length = at + 1;
  const std::string_view parameters = bytes.substr(parameterStart, parameterEnd - parameterStart);
  if (kind == '[') {
    if (parameterEnd == at) MapCsi(parameters, static_cast<char>(final), keys);  // no intermediates
  } else {
    MapSs3(parameters, static_cast<char>(final), keys);
  }
  return Parse::kDone;
}

// One step at a byte of 128 or more: a whole UTF-8 character becomes its code page 437
// code, or the keys of its nearest letters when the code page lacks it, or key code 0
// when it has no near letter either; broken UTF-8 is dropped byte by byte. Greek and
// Cyrillic letters go before the code page, whose few Greek letters are mathematics.
KeyDecoder::Parse KeyDecoder::DecodeUtf8(std::string_view bytes, size_t& length,
                                         std::deque<KeyString>& keys) {
  const Utf8Prefix read = ReadUtf8Prefix(bytes);
  if (read.kind == Utf8Prefix::kIncomplete) return Parse::kIncomplete;
  length = read.length;
  if (read.kind == Utf8Prefix::kInvalid) return Parse::kDone;
  const char32_t point = read.point;
  if (point >= 0x80 && point <= 0x9F) return Parse::kDone;  // C1 controls are not characters
  if (LatinFor(point)) {
    TypeWordLetter(point, keys);
    return Parse::kDone;
  }
  if (const std::optional<uint8_t> code = UnicodeToCp437(point)) {
    keys.emplace_back(1, static_cast<char>(*code));
  } else if (const std::optional<std::string> nearest = point >= 0xA0 ? NearestCp437(point) : std::nullopt) {
    // Stored as import stores it: "ł" as "l", "œ" as "o" and "e".
    for (char c : *nearest) keys.emplace_back(1, c);
  } else {
    keys.emplace_back(2, '\0');
  }
  return Parse::kDone;
}

// The run spelled again with `point` after it: a take-back for each key of the last
// spelling that the new one changes, then the new spelling's keys from there.
void KeyDecoder::TypeWordLetter(char32_t point, std::deque<KeyString>& keys) {
  wordRun_ += point;
  const std::string latin = LatinWord(wordRun_);
  size_t same = 0;
  while (same < latin.size() && same < wordLatin_.size() && latin[same] == wordLatin_[same]) ++same;
  for (size_t k = same; k < wordLatin_.size(); ++k) keys.push_back(ExtendedKey(kScanTakeBack));
  for (size_t k = same; k < latin.size(); ++k) keys.emplace_back(1, latin[k]);
  wordLatin_ = latin;
  wordStep_ = true;
}

}  // namespace norvella
