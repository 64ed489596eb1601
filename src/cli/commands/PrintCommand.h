// `norvella print directory|labels|labels-large`: the print run the menu makes, for
// scripts and timers: the same bytes to a file, a command or standard output, the same
// pages to a PDF or a print queue, over every live card or those `find` would list for
// a text, in the menu's sort order. Exit status 0 printed, 1 no card to print, 2 failed.
#pragma once

#include <optional>
#include <string>

#include "cli/CommandLine.h"

namespace norvella {

struct PrintRequest {
  std::string report;  // "directory", "labels" (3½ x 1) or "labels-large" (3½ x 1½)
  std::string sortLine = "0";
  std::optional<std::string> match;
  bool ignoreCase = false;
  std::optional<std::string> output;  // FILE, "|command", cups:QUEUE or "-"; unset: NORVELLA_PRINTER
  std::optional<std::string> labels;  // a template, in place of NORVELLA_LABELS
  std::optional<std::string> start;   // in place of NORVELLA_LABEL_START
  std::string startFolder;            // where relative output names are taken from
};

int PrintCommand(const PrintRequest& request);

CommandSpec PrintSpec();

}  // namespace norvella
