// The line editor: edits a fixed-width text in place where the cursor stands, in the
// current colours, and reports how it was left. The text never changes length.
#pragma once

#include <string>

#include "editing/KeyReader.h"

namespace norvella {

// How an edit ended: the key that left the field.
enum class EditEnd {
  Up,
  Down,
  Enter,          // the field as edited, or the entry text when Enter came on the first position
  EscapeAtStart,  // ESC on the first position: the entry text
};

struct EditorState : KeyReaderState {
  bool quickPrefix = false;  // a pending Ctrl+Q; lives across edits
};

// Edits until a leaving key; `caseMode` is handed to the key reader, and in smart mode
// the editor takes back a word-start capital once the word becomes an address.
EditEnd EditLine(Console& console, EditorState& state, std::string& fieldText, CaseMode caseMode);

}  // namespace norvella
