// The line editor. fieldText is edited in place and keeps its entry length (the field
// width); fieldPos runs from 0 to the width, the width meaning the column just after the
// field. The whole field is redrawn before every key, so the screen follows the text
// even after the tick has written elsewhere.
#include "editing/LineEditor.h"

#include "console/Keys.h"

namespace norvella {

namespace {

// The key code of a key without a character: its scan code * 256.
constexpr int16_t Extended(unsigned char scan) {
  return static_cast<int16_t>(scan * 256);
}

constexpr int16_t kBackspace = 8;
constexpr int16_t kEnter = 13;
constexpr int16_t kCtrlQ = 17;
constexpr int16_t kCtrlY = 25;
constexpr int16_t kEscape = 27;

void Beep(Console& console) {
  console.Tone(999, 1);
}

// Insert mode shows a low cursor (scan lines 6-7), overwrite a tall one (1-7).
void DrawField(Console& console, int row, int column, const std::string& text, int fieldPos,
               bool insertMode) {
  console.PositionCursor({.row = row, .column = column, .visible = false});
  console.WriteText(text, false);
  console.PositionCursor({.row = row,
                          .column = column + fieldPos,
                          .visible = true,
                          .firstScan = insertMode ? 6 : 1,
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

}  // namespace

EditEnd EditLine(Console& console, EditorState& state, std::string& fieldText, int caseMode) {
  const int fieldRow = console.CursorRow();
  const int fieldColumn = console.CursorColumn();
  const int fieldWidth = static_cast<int>(fieldText.size());
  const std::string savedText = fieldText;
  int fieldPos = 0;
  bool insertMode = false;

  for (;;) {
    DrawField(console, fieldRow, fieldColumn, fieldText, fieldPos, insertMode);
    const int16_t keyCode = ReadKey(console, state, caseMode, fieldPos);

    switch (keyCode) {
      case Extended(kScanIns):
        insertMode = !insertMode;
        continue;
      case kBackspace:
        if (fieldPos > 0) {
          RemoveAt(fieldText, fieldPos - 1);
          --fieldPos;
        }
        continue;
      case Extended(kScanDel):
        if (fieldPos < fieldWidth) RemoveAt(fieldText, fieldPos);
        continue;
      case Extended(kScanUp):
        return EditEnd::Up;
      case Extended(kScanDown):
        return EditEnd::Down;
      case Extended(kScanLeft):
        if (fieldPos > 0) --fieldPos;
        continue;
      case Extended(kScanRight):
        if (fieldPos < fieldWidth - 1) ++fieldPos;
        continue;
      case kEnter:
        if (fieldPos == 0) {
          fieldText = savedText;
          // The restored text goes on the screen too, so that the field shows what the
          // caller gets back.
          DrawField(console, fieldRow, fieldColumn, fieldText, fieldPos, insertMode);
        }
        return EditEnd::Enter;
      case Extended(kScanHome):
        fieldPos = 0;
        continue;
      case Extended(kScanEnd):
        fieldPos = fieldWidth > 0 ? fieldWidth - 1 : 0;
        continue;
      case Extended(kScanCtrlRight):
        fieldPos = WordRight(fieldText, fieldPos);
        continue;
      case Extended(kScanCtrlLeft):
        fieldPos = WordLeft(fieldText, fieldPos);
        continue;
      case kCtrlY:
        fieldText.assign(static_cast<size_t>(fieldWidth), ' ');
        fieldPos = 0;
        continue;
      case kCtrlQ:
        state.quickPrefix = true;
        continue;
      case kEscape: {
        // The first ESC restores the entry text and stays; ESC on the first position leaves.
        const bool leave = fieldPos == 0;
        fieldText = savedText;
        fieldPos = 0;
        insertMode = true;
        if (leave) {
          return EditEnd::EscapeAtStart;
        }
        continue;
      }
      default:
        break;
    }

    if (keyCode > 255 || keyCode < 32) {
      Beep(console);
      continue;
    }

    // A typed character, code page 437.
    const char typed = static_cast<char>(keyCode);
    if (insertMode) {
      fieldText.insert(static_cast<size_t>(fieldPos), 1, typed);
      fieldText.resize(static_cast<size_t>(fieldWidth));
    } else if (fieldPos < fieldWidth) {
      fieldText[fieldPos] = typed;
    }
    if (fieldPos < fieldWidth) {
      ++fieldPos;
    } else {
      Beep(console);
    }
    // Ctrl+Q then "y" blanks from where the "y" went to the end of the field.
    if (typed == 'y' && state.quickPrefix && fieldPos > 0) {
      for (int at = fieldPos - 1; at < fieldWidth; ++at) fieldText[at] = ' ';
      --fieldPos;
    }
    state.quickPrefix = false;
  }
}

}  // namespace norvella
