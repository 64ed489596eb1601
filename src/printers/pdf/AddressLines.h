// The address a label form carries, as the lines a label program would set: each line of
// the form as code page 437 text (cells left empty between pieces become spaces), its
// trailing spaces left out, and the blank lines after the last printed one left out.
// Pure: the form's pitch and weight do not matter here, only which characters it holds.
#pragma once

#include <string>
#include <vector>

#include "printers/pdf/PrinterInterpreter.h"

namespace norvella {

std::vector<std::string> AddressLines(const PrintedForm& form);

// The name a message gives a label: its first line that is not blank, without the
// spaces at its ends, in UTF-8; "(a blank label)" when there is none.
std::string AddressName(const std::vector<std::string>& lines);

}  // namespace norvella
