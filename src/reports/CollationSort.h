// The sort in the order of the user's language: entries low..high of the sort arrays put
// in the order the locale's collation (LC_ALL, LC_COLLATE, LANG) gives the keys read as
// UTF-8, trailing spaces aside; keys the collation finds equal by their bytes, and equal
// keys by ascending record number, so the order is the same in every run.
#pragma once

#include <cstdint>
#include <string_view>

#include "reports/DirectorySort.h"

namespace norvella {

// How the print runs order the cards by the sort line: by the keys' bytes (QuickSort)
// or by the user's language.
enum class SortOrder { Bytes, Locale };

// The sort setting's order ("bytes", "locale").
SortOrder SortOrderNamed(std::string_view name);

// Each key is turned into its collation key once (strxfrm), and those are compared as
// bytes. Where the user's locale cannot be had, the C.UTF-8 locale orders by character.
void SortByCollation(SortWork& work, int64_t low, int64_t high);

}  // namespace norvella
