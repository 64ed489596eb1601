// A card: sixteen lines of 48 code page 437 characters, lines 1-8 the FRONT and 9-16
// the BACK, laid out so that its 768 bytes are exactly one record of the card file.
// Lines are always full width, padded with spaces; nothing marks their end.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace norvella {

constexpr int kLineLength = 48;
constexpr int kCardLines = 16;
constexpr int kRecordSize = kLineLength * kCardLines;  // 768

// Line 1 of a deleted card as DeleteCard writes it; readers test only its first seven characters.
constexpr std::string_view kDeletedMark = "Deleted";
inline const std::string kDeletedLine = std::string(kDeletedMark) + std::string(41, ' ');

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
    for (int i = 0; i < kLineLength; ++i) {
      line[i] = i < static_cast<int>(text.size()) ? text[i] : ' ';
    }
  }
  void Blank() { bytes.fill(' '); }
  bool IsDeleted() const { return Line(1).substr(0, kDeletedMark.size()) == kDeletedMark; }

  bool operator==(const Card&) const = default;
};

}  // namespace norvella
