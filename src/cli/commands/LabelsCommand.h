// The `labels` command: the catalogue's templates whose brand, part or description holds
// every word given, one a line with the label's size in millimetres and inches, the
// labels on a sheet and the paper.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "printers/templates/LabelTemplate.h"

namespace norvella {

// The lines of the listing, a heading first.
std::vector<std::string> TemplateListing(const std::vector<const LabelTemplate*>& templates);

// Lists the matching templates on `out`, and on `err` each matching template the
// catalogue left out with what is wrong with it; 1 with a message on `err` when none
// that can be printed on matches or the catalogue cannot be read.
int LabelsCommand(const std::vector<std::string>& words, FILE* out, FILE* err);

CommandSpec LabelsSpec();

}  // namespace norvella
