// Helpers for end-to-end tests that enter cards through the real program.
#pragma once

#include <string>
#include <vector>

#include "e2e/Tmux.h"

namespace norvella::e2e {

// A 768-byte record from its lines, each padded to 48 characters.
inline std::string Record(std::vector<std::string> lines) {
  std::string record;
  for (auto& line : lines) {
    line.resize(48, ' ');
    record += line;
  }
  record.resize(768, ' ');
  return record;
}

// Starts the program in the pane and waits for the main menu.
inline bool StartProgram(TmuxSession& tmux) {
  tmux.Line(Quote(Binary()) + "; echo EXIT=$?");
  return tmux.WaitFor("E)nter   S)earch");
}

// E)nters a card with one FRONT line and saves it with F1; waits for the counter.
inline bool EnterCard(TmuxSession& tmux, const std::string& line1, int countAfter) {
  tmux.Text("e");
  if (!tmux.WaitFor("F1-Save")) return false;
  tmux.Text(line1);
  tmux.Keys({"Down"});
  tmux.Keys({"F1"});
  std::string counter = std::to_string(countAfter);
  counter.insert(0, counter.size() < 4 ? 4 - counter.size() : 0, '*');
  return tmux.WaitFor(counter) && tmux.WaitFor("E)nter   S)earch");
}

}  // namespace norvella::e2e
