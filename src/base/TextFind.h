// Finding a short text in a large run of bytes, as the search scan does over a block
// of records. Candidates are the places where the text's first and last bytes both
// stand, tested sixteen places at a time; only those are compared in full.
#pragma once

#include <cstddef>
#include <string_view>

namespace norvella {

// The first place in `haystack` where `text` begins, or nullptr; an empty text is
// found at the start.
const char* FindText(const char* haystack, size_t size, std::string_view text);

}  // namespace norvella
