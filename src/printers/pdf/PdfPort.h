// A printer destination that renders each print run into a PDF file, as a dot-matrix
// printer of the Epson family would print the run's bytes: the directory on pages of
// the user's paper size, label runs one label per page or on sheets of a label
// template. A run is rendered page by page as it arrives; it replaces the file whole,
// and only once it has been rendered in full.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "printers/PrinterPort.h"
#include "printers/pdf/PageGeometry.h"

namespace norvella {

// How a run of this kind is laid out, from the user's paper and label settings.
RunLayout LayoutOfRun(PrintKind kind);

// Told, once a run's PDF is in place, what its pages are (kind, paper name and size), so
// that a destination handing the file on can ask the printer for that paper.
using PdfRunDone = std::function<void(const PdfPaper& paper)>;

std::unique_ptr<PrinterPort> MakePdfPort(const std::string& path, PdfRunDone done = {});

// Whether a printer setting names a PDF file (a name ending in ".pdf" in any case, not
// a "|command").
bool NamesPdfFile(const std::string& setting);

}  // namespace norvella
