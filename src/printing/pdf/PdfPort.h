// A printer destination that renders each print run into a PDF file, as a dot-matrix
// printer of the Epson family would print the run's bytes: the directory on pages of
// the user's paper size, label runs one label per page. Each run replaces the file
// whole, and only once the run has been rendered in full.
#pragma once

#include <memory>
#include <string>

#include "console/Printer.h"

namespace norvella {

std::unique_ptr<PrinterPort> MakePdfPort(const std::string& path);

// Whether a printer setting names a PDF file (a name ending in ".pdf" in any case, not
// a "|command").
bool NamesPdfFile(const std::string& setting);

}  // namespace norvella
