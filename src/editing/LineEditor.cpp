// The line editor. fieldText is edited in place and keeps its entry length (the field
// width); fieldPos runs from 0 to the width, the width meaning the column just after the
// field. The whole field is redrawn before every key, so the screen follows the text
// even after the tick has written elsewhere.
#include "editing/LineEditor.h"

#include <optional>

#include "base/Cp437.h"

namespace norvella {

namespace {

// One edit: where the field is, its text, the cursor and the typing mode.
struct Field {
  Console& console;
  EditorState& state;
  std::string& text;
  CaseMode caseMode;
  int row = 0;
  int column = 0;
  int width = 0;
  std::string savedText;
  int pos = 0;
  bool insertMode = false;
  // Where the key reader made the first letter of the word being typed a capital; -1
  // when no such letter is being typed (the cursor moved, or the letter went).
  int readerCapital = -1;
  // The typed characters just before this key that found no room past the field's end;
  // a take-back removes one of those first, as it never reached the text.
  int dropped = 0;
};

void Beep(Console& console) {
  console.Tone(999, 1);
}

// Insert mode shows a low cursor (scan lines 6-7), overwrite a tall one (1-7).
void DrawField(Field& f) {
  f.console.PositionCursor({.row = f.row, .column = f.column, .visible = false});
  f.console.WriteText(f.text, false);
  f.console.PositionCursor({.row = f.row,
                            .column = f.column + f.pos,
                            .visible = true,
                            .firstScan = f.insertMode ? 6 : 1,
                            .lastScan = 7});
}

// The column after the field counts as a non-space, so word moves treat it as the
// inside of the last word.
bool SpaceAt(const std::string& text, int fieldPos) {
  return fieldPos < static_cast<int>(text.size()) && text[fieldPos] == ' ';
}

// Removes the character at `at`, pulling in a space at the field's end.
void RemoveAt(std::string& text, int at) {
  text.erase(static_cast<size_t>(at), 1);
  text.push_back(' ');
}

int WordRight(const std::string& text, int fieldPos) {
  const int last = static_cast<int>(text.size()) - 1;
  // From the column after the field there is no next word: the cursor stays.
  if (fieldPos > last) return fieldPos;
  while (text[fieldPos] != ' ' && fieldPos != last) ++fieldPos;
  while (text[fieldPos] == ' ' && fieldPos != last) ++fieldPos;
  return fieldPos;
}

// Goes to the first letter of the word before the one the cursor is in (or before the
// spaces it stands on); 0 when no word lies before.
int WordLeft(const std::string& text, int fieldPos) {
  while (fieldPos > 0 && !SpaceAt(text, fieldPos)) --fieldPos;
  while (fieldPos > 0 && SpaceAt(text, fieldPos)) --fieldPos;
  while (fieldPos > 0 && !SpaceAt(text, fieldPos)) --fieldPos;
  if (fieldPos > 0) ++fieldPos;
  return fieldPos;
}

// The cursor keys and the word moves; false for any other key.
bool Move(Field& f, KeyCode key) {
  switch (key) {
    case KeyCode::Left:
      if (f.pos > 0) --f.pos;
      return true;
    case KeyCode::Right:
      if (f.pos < f.width - 1) ++f.pos;
      return true;
    case KeyCode::Home:
      f.pos = 0;
      return true;
    case KeyCode::End:
      f.pos = f.width > 0 ? f.width - 1 : 0;
      return true;
    case KeyCode::CtrlRight:
      f.pos = WordRight(f.text, f.pos);
      return true;
    case KeyCode::CtrlLeft:
      f.pos = WordLeft(f.text, f.pos);
      return true;
    default:
      return false;
  }
}

// Backspace, Del and Ctrl+Y; false for any other key.
bool Delete(Field& f, KeyCode key) {
  switch (key) {
    case KeyCode::Backspace:
      if (f.pos > 0) {
        RemoveAt(f.text, f.pos - 1);
        --f.pos;
      }
      return true;
    case KeyCode::Del:
      if (f.pos < f.width) RemoveAt(f.text, f.pos);
      return true;
    case KeyCode::CtrlY:
      f.text.assign(static_cast<size_t>(f.width), ' ');
      f.pos = 0;
      return true;
    default:
      return false;
  }
}

// Up, Down, Enter and ESC: how the edit ends, or nothing when it goes on (the first ESC
// away from the first position only restores the entry text). Other keys: nothing.
std::optional<EditEnd> Leave(Field& f, KeyCode key, bool& handled) {
  handled = true;
  switch (key) {
    case KeyCode::Up:
      return EditEnd::Up;
    case KeyCode::Down:
      return EditEnd::Down;
    case KeyCode::Enter:
      if (f.pos == 0) {
        f.text = f.savedText;
        // The restored text goes on the screen too, so that the field shows what the
        // caller gets back.
        DrawField(f);
      }
      return EditEnd::Enter;
    case KeyCode::Escape: {
      const bool leave = f.pos == 0;
      f.text = f.savedText;
      f.pos = 0;
      f.insertMode = true;
      if (leave) return EditEnd::EscapeAtStart;
      return std::nullopt;
    }
    default:
      handled = false;
      return std::nullopt;
  }
}

// A word an e-mail or web address begins as: one holding "@", or beginning with "www."
// or a scheme ("http://", "mailto:"), in either case.
bool LooksLikeAddress(std::string_view word) {
  if (word.find('@') != std::string_view::npos) return true;
  auto startsWith = [word](std::string_view head) {
    if (word.size() < head.size()) return false;
    for (size_t i = 0; i < head.size(); ++i) {
      const char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] + 32) : word[i];
      if (c != head[i]) return false;
    }
    return true;
  };
  if (startsWith("www.") || startsWith("mailto:")) return true;
  const size_t colon = word.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = word[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) return false;
  }
  return true;
}

// In smart capitals, the capital the key reader gave the first letter of a word that
// has just become an address goes back to lower case.
void TakeBackAddressCapital(Field& f) {
  if (f.caseMode != CaseMode::Smart || f.readerCapital < 0 || f.pos == 0) return;
  const int start = f.readerCapital;
  const auto capital = static_cast<uint8_t>(f.text[start]);
  if (start >= f.pos || Cp437Small(capital) == capital) return;
  for (int at = start; at < f.pos; ++at) {
    if (f.text[at] == ' ') return;  // the capital belongs to a word before this one
  }
  int end = f.pos;
  while (end < f.width && f.text[end] != ' ') ++end;
  if (!LooksLikeAddress(std::string_view(f.text).substr(start, end - start))) return;
  f.text[start] = static_cast<char>(Cp437Small(capital));
  f.readerCapital = -1;
}

// A typed character, code page 437: inserted or written over at the cursor.
void Type(Field& f, char typed) {
  const int at = f.pos;
  if (f.insertMode) {
    f.text.insert(static_cast<size_t>(f.pos), 1, typed);
    f.text.resize(static_cast<size_t>(f.width));
  } else if (f.pos < f.width) {
    f.text[f.pos] = typed;
  }
  if (f.pos < f.width) {
    ++f.pos;
  } else {
    ++f.dropped;
    Beep(f.console);
  }
  if (f.state.capitalised && at < f.width) f.readerCapital = at;
  // Ctrl+Q then "y" blanks from where the "y" went to the end of the field.
  if (typed == 'y' && f.state.quickPrefix && f.pos > 0) {
    for (int blank = f.pos - 1; blank < f.width; ++blank) f.text[blank] = ' ';
    --f.pos;
  }
  f.state.quickPrefix = false;
  TakeBackAddressCapital(f);
}

// One key acted on; how the edit ends when the key leaves it.
std::optional<EditEnd> Act(Field& f, KeyCode key) {
  if (IsTypedCharacter(key)) {
    Type(f, static_cast<char>(key));
    return std::nullopt;
  }
  if (key == KeyCode::TakeBack) {
    if (f.dropped > 0) {
      --f.dropped;
      return std::nullopt;
    }
    key = KeyCode::Backspace;  // the letter is in the text: it goes as Backspace takes it
  }
  f.dropped = 0;
  // A capital given at a word's start stays only while that word is being typed on.
  if (key != KeyCode::Backspace || f.pos - 1 <= f.readerCapital) f.readerCapital = -1;
  if (key == KeyCode::Ins) {
    f.insertMode = !f.insertMode;
    return std::nullopt;
  }
  if (key == KeyCode::CtrlQ) {
    f.state.quickPrefix = true;
    return std::nullopt;
  }
  if (Move(f, key) || Delete(f, key)) return std::nullopt;
  bool handled = false;
  const std::optional<EditEnd> end = Leave(f, key, handled);
  // Every other key, control and extended keys alike, only sounds the tone.
  if (!handled) Beep(f.console);
  return end;
}

}  // namespace

EditEnd EditLine(Console& console, EditorState& state, std::string& fieldText, CaseMode caseMode) {
  Field f{.console = console,
          .state = state,
          .text = fieldText,
          .caseMode = caseMode,
          .row = console.CursorRow(),
          .column = console.CursorColumn(),
          .width = static_cast<int>(fieldText.size()),
          .savedText = fieldText};
  for (;;) {
    DrawField(f);
    if (const std::optional<EditEnd> end = Act(f, ReadKey(console, state, caseMode, f.pos))) return *end;
  }
}

}  // namespace norvella
