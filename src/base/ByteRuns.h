// Runs of bytes measured eight (or sixteen) at a time: the printable runs the printer stream passes
// whole, the plain ASCII that text conversions copy straight through, and the trailing
// spaces of fixed-width card lines. Each gives the same answer as a loop over single bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace norvella {

// How many bytes at the start of `text` are 32 or above (no control byte among them).
size_t LeadingNonControl(std::string_view text);

// How many bytes at the start of `text` are printable ASCII, 32 to 126.
size_t LeadingPrintableAscii(std::string_view text);

// How many bytes at the start of `text` are none of the four bytes given.
size_t LeadingNoneOf(std::string_view text, char a, char b, char c, char d);

// Whether `text` holds the byte `a` or the byte `b`.
bool HoldsEither(std::string_view text, char a, char b);

// `text` without the spaces at its end.
std::string_view WithoutTrailingSpaces(std::string_view text);

}  // namespace norvella
