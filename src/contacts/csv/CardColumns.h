// The columns of a card as a CSV row: "record" (the record number, written by export and
// ignored by import), then "front1" to "front8" for card lines 1-8 and "back1" to
// "back8" for lines 9-16. Import knows columns by these names, in any order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "storage/Card.h"

namespace norvella {

constexpr std::string_view kRecordColumn = "record";

// The column of card line n (1-16): "front1" ... "front8", "back1" ... "back8".
inline std::string CardLineColumn(int n) {
  return (n <= 8 ? "front" : "back") + std::to_string(n <= 8 ? n : n - 8);
}

// The card line (1-16) a column name stands for, 0 for "record", nothing for any other
// name. Case does not matter, so "Front1" from a spreadsheet's header is known too.
inline std::optional<int> CardLineOfColumn(std::string_view name) {
  auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
      if (x != b[i]) return false;
    }
    return true;
  };
  if (same(name, kRecordColumn)) return 0;
  for (int n = 1; n <= kCardLines; ++n) {
    if (same(name, CardLineColumn(n))) return n;
  }
  return std::nullopt;
}

}  // namespace norvella
