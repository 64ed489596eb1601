// Card codes below 32 are shown as their code page 437 pictures, never as control codes,
// so no byte of a damaged record reaches a terminal as a command.
#include "contacts/CardPlainText.h"

#include "base/Cp437.h"

namespace norvella {

std::string CardAsPlainText(const Card& card) {
  std::string text;
  for (int row = 1; row <= 8; ++row) {
    const size_t start = text.size();
    text += Cp437TextToUtf8(card.Line(row));
    text += "  ";
    text += Cp437TextToUtf8(card.Line(row + 8));
    while (text.size() > start && text.back() == ' ') text.pop_back();
    text += '\n';
  }
  return text;
}

}  // namespace norvella
