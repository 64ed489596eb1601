// The bytes of a CSV file as UTF-8 text. Files are UTF-8, with or without a byte-order
// mark; spreadsheets and some contact programs save "Unicode" text as UTF-16 in either
// byte order, with a byte-order mark or without one, which is converted. Anything else is taken as
// it is: its UTF-8 is checked field by field, where a problem can name its row. Contact
// files that are plainly in Windows-1252 are converted from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvella {

// The text without a byte-order mark, in UTF-8; nothing, with `problem` saying why, for
// UTF-16 that ends in half a character or holds half of a surrogate pair.
// UTF-8 bytes are moved, not copied, so that a large file is held once.
std::optional<std::string> CsvTextAsUtf8(std::string bytes, std::string& problem);

// Whether CsvTextAsUtf8 takes a text beginning with `head` (its first 128 bytes or more)
// as UTF-16.
bool IsUtf16Text(std::string_view head);

// Outlook on Windows saves its contacts in the system's code page. A text with bytes
// beyond ASCII of which not one begins a UTF-8 character is taken as Windows-1252 and
// converted; nothing when it is ASCII or holds any UTF-8 character (a UTF-8 file with a
// broken byte stays UTF-8, so that its other text is not garbled), or a byte that
// Windows-1252 leaves undefined.
std::optional<std::string> Utf8FromWindows1252(std::string_view text);

// The same judgement made over a text that arrives in pieces, so that a file too large to
// hold is judged in one pass: a UTF-8 character cut between two pieces still counts.
class Windows1252Watch {
 public:
  void Add(std::string_view piece);
  // Whether what follows can no longer make the text Windows-1252.
  bool Settled() const { return utf8_ || undefined_; }
  // Whether the whole text, all its pieces added, is taken as Windows-1252.
  bool IsWindows1252() const;

 private:
  void Look(std::string_view text, bool last);

  std::string carried_;  // the last bytes of a piece that may begin a UTF-8 character
  bool beyondAscii_ = false;
  bool utf8_ = false;       // a UTF-8 character was found
  bool undefined_ = false;  // a byte Windows-1252 leaves undefined was found
};

// Appends the UTF-8 of Windows-1252 bytes that Windows1252Watch took as Windows-1252.
void AppendUtf8FromWindows1252(std::string& out, std::string_view bytes);

}  // namespace norvella
