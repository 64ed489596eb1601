// Draws printed forms as the pages of a PDF, one page per form, in DejaVu Sans Mono
// (bold for double strike), the font embedded and the text kept as text. Each glyph is
// set on its printer cell: the font is scaled across to the cell's width and up to the
// 1/6-inch line, so box-drawing characters join across cells and lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/pdf/PageGeometry.h"
#include "printing/pdf/PrinterInterpreter.h"

namespace norvella {

constexpr const char* kPrintFont = "DejaVu Sans Mono";

// Receives the PDF's bytes in order; returns false when they could not be written.
using PdfSink = std::function<bool(std::string_view bytes)>;

// Writes the forms (one blank page when there are none, so the file is still a PDF).
// Returns false when the sink refused bytes; throws Failure when the font lacks a code
// page 437 glyph or the drawing fails.
bool RenderPdf(const std::vector<PrintedForm>& forms, const PageGeometry& geometry, const std::string& title,
               const PdfSink& sink);

}  // namespace norvella
