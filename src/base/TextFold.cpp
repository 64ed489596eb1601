// One table of 256 codes, built once. Letters without a plain form in code page 437
// (æ, ß, the Greek letters) fold to their small letter where it exists, else to themselves.
#include "base/TextFold.h"

#include <array>

namespace norvella {

namespace {

// Codes 128-165, the accented Latin letters and a few signs; "." keeps the code as it is.
constexpr std::string_view kPlainLetters = "cueaaaaceeeiiiaae..ooouuyou.....aiounn";

struct FoldTable {
  std::array<uint8_t, 256> code;
  FoldTable() {
    for (int k = 0; k < 256; ++k) code[k] = static_cast<uint8_t>(k);
    for (int k = 'A'; k <= 'Z'; ++k) code[k] = static_cast<uint8_t>(k + 32);
    for (size_t k = 0; k < kPlainLetters.size(); ++k) {
      if (kPlainLetters[k] != '.') code[128 + k] = static_cast<uint8_t>(kPlainLetters[k]);
    }
    code[146] = 145;  // Æ to æ
    code[228] = 229;  // Σ to σ
    code[232] = 237;  // Φ to φ
  }
};

const FoldTable& Table() {
  static const FoldTable table;
  return table;
}

}  // namespace

uint8_t FoldedCode(uint8_t code) {
  return Table().code[code];
}

const std::array<uint8_t, 256>& FoldedCodes() {
  return Table().code;
}

void FoldText(char* bytes, size_t size) {
  const auto& code = Table().code;
  for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>(code[static_cast<uint8_t>(bytes[k])]);
}

std::string FoldedText(std::string_view text) {
  std::string out(text);
  FoldText(out.data(), out.size());
  return out;
}

}  // namespace norvella
