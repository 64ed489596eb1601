// The text `find`, `query` (and every command that picks cards by a text) search for:
// taken as the interactive search takes its field, spaces around it dropped and matched
// in code page 437, and the exit statuses such commands end with, as grep has them.
#pragma once

#include <optional>
#include <string>

#include "storage/CardScan.h"

namespace norvella {

constexpr int kFound = 0;
constexpr int kNotFound = 1;
constexpr int kTrouble = 2;

// The text in code page 437, or nothing when no card line can hold it (then said why on
// standard error, naming `command`). Where accents do not count, a character the cards
// lack stands for the nearest letter that import put in its place ("l" for "ł").
std::optional<std::string> SearchedText(const char* command, const std::string& text, Matching matching);

}  // namespace norvella
