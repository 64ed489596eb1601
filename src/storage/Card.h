// A card: sixteen lines of 48 code page 437 characters, lines 1-8 the FRONT and 9-16
// the BACK, laid out so that its 768 bytes are exactly one record of the card file.
// Lines are always full width, padded with spaces; nothing marks their end.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace norvella {

constexpr int kLineLength = 48;
constexpr int kCardLines = 16;
constexpr int kRecordSize = kLineLength * kCardLines;  // 768

// Line 1 of a deleted card as DeleteCard writes it: "Deleted" and 41 spaces. A record is
// deleted only when its line 1 is exactly this; a card whose line 1 merely begins with
// the word is a live card like any other.
inline const std::string kDeletedLine = "Deleted" + std::string(41, ' ');

// The one test of the deleted mark, for every reader of records (a whole record or a
// block's record at `record`).
inline bool IsDeletedRecord(const char* record) {
  return std::string_view(record, kLineLength) == kDeletedLine;
}

struct Card {
  std::array<char, kRecordSize> bytes;

  Card() { bytes.fill(' '); }

  // Line n, 1-based, all 48 characters.
  std::string_view Line(int n) const {
    return std::string_view(bytes.data() + (n - 1) * kLineLength, kLineLength);
  }
  // Sets line n to the text, cut or padded with spaces to 48 characters.
  void SetLine(int n, std::string_view text) {
    char* line = bytes.data() + (n - 1) * kLineLength;
    const size_t kept = std::min(text.size(), static_cast<size_t>(kLineLength));
    std::memcpy(line, text.data(), kept);
    std::memset(line + kept, ' ', kLineLength - kept);
  }
  void Blank() { bytes.fill(' '); }
  bool IsDeleted() const { return IsDeletedRecord(bytes.data()); }

  bool operator==(const Card&) const = default;
};

}  // namespace norvella
