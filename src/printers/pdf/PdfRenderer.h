// Draws printed forms onto the pages of a PDF in DejaVu Sans Mono (bold for double
// strike), the font embedded and the text kept as text. Each glyph is set on its
// printer cell: the font is scaled across to the cell's width and up to the 1/6-inch
// line, so box-drawing characters join across cells and lines; the form as a whole is
// then moved, scaled and turned to its placement on the page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printers/pdf/PageGeometry.h"
#include "printers/pdf/PrinterInterpreter.h"

namespace norvella {

constexpr const char* kPrintFont = "DejaVu Sans Mono";

// Receives the PDF's bytes in order; returns false when they could not be written.
using PdfSink = std::function<bool(std::string_view bytes)>;

// One PDF being written, page by page, all pages of one size. Throws Failure when the
// font lacks a code page 437 glyph or the drawing fails.
class PdfDocument {
 public:
  PdfDocument(double width, double height, const std::string& title, const PdfSink& sink);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  void Draw(const PrintedForm& form, const Placement& place);
  void EndPage();
  // Ends the last page (a blank one when none was begun, so the file is still a PDF)
  // and the file. Returns false when the sink refused bytes.
  bool Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A run's forms put into the layout's slots as they come, page after page; the heading
// label left out where the layout says so.
class RunRenderer {
 public:
  RunRenderer(const RunLayout& layout, const std::string& title, const PdfSink& sink);
  void Add(const PrintedForm& form);
  // Returns false when the sink refused bytes.
  bool Finish();

 private:
  const RunLayout& layout_;
  PdfDocument document_;
  long formsSeen_ = 0;
  long slot_ = 0;  // of the next form, counted from the first page's first slot
};

// The run's whole PDF from its forms. Returns false when the sink refused bytes.
bool RenderPdf(const std::vector<PrintedForm>& forms, const RunLayout& layout, const std::string& title,
               const PdfSink& sink);

}  // namespace norvella
