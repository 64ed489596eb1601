// Folding of code page 437 text for searches that ignore case and accents: every code
// maps to one code, capitals to small letters and accented letters to their plain
// letter ("É" and "é" to "e", "Ñ" to "n"), so that a folded line keeps its length and
// a match in the folded text lies where it lies in the card.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvella {

uint8_t FoldedCode(uint8_t code);

// The whole table, code by code, for loops that fold as they compare.
const std::array<uint8_t, 256>& FoldedCodes();

// Folds `size` bytes in place.
void FoldText(char* bytes, size_t size);

std::string FoldedText(std::string_view text);

}  // namespace norvella
