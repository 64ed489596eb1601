/*
 * Drops the trailing spaces of a card's lines for storage and puts them back. Each line becomes a
 * length byte and its text, so "Ann" takes 4 bytes instead of 48. Size alone tells the forms
 * apart: exactly kRecordSize bytes means a plain record.
 */
#include "contacts/sync/PackedCard.h"

#include "storage/Card.h"

namespace norvella {

std::string PackedCard(std::string_view bytes) {
  if (bytes.size() != static_cast<size_t>(kRecordSize)) return std::string(bytes);
  std::string packed;
  packed.reserve(kRecordSize);
  for (int line = 0; line < kCardLines; ++line) {
    std::string_view text = bytes.substr(static_cast<size_t>(line) * kLineLength, kLineLength);
    // Most of a line is the spaces after its text: eight at a time first.
    while (text.size() >= 8 && text.substr(text.size() - 8) == "        ") text.remove_suffix(8);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    packed += static_cast<char>(text.size());
    packed += text;
  }
  // A packed form of exactly kRecordSize bytes would be read back as plain, so the record itself
  // is returned then.
  return packed.size() == static_cast<size_t>(kRecordSize) ? std::string(bytes) : packed;
}

std::string UnpackedCard(std::string_view stored) {
  if (stored.size() == static_cast<size_t>(kRecordSize)) return std::string(stored);
  std::string bytes;
  bytes.reserve(kRecordSize);
  for (int line = 0; line < kCardLines; ++line) {
    if (stored.empty()) return "";
    const auto length = static_cast<unsigned char>(stored.front());
    // The empty check above keeps size() - 1 from wrapping.
    if (length > kLineLength || length > stored.size() - 1) return "";
    bytes.append(stored.substr(1, length));
    bytes.append(kLineLength - length, ' ');
    stored.remove_prefix(1 + length);
  }
  // Bytes left after the last line also give "".
  return stored.empty() ? bytes : "";
}

}  // namespace norvella
