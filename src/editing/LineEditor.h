// The line editor: edits a fixed-width text in place where the cursor stands, in the
// current colours, and reports how it was left. The text never changes length.
#pragma once

#include <string>

#include "editing/KeyReader.h"

namespace norvella {

// Exit codes of EditLine.
constexpr int kExitUp = 1;
constexpr int kExitDown = -1;
constexpr int kExitEnter = 0;
constexpr int kExitEscape = 3;

struct EditorState : KeyReaderState {
  bool quickPrefix = false;  // a pending Ctrl+Q; lives across edits
};

void EditLine(Console& console, EditorState& state, std::string& fieldText, int caseMode, int& exitCode);

}  // namespace norvella
