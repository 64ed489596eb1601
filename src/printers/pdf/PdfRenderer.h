// Draws printed forms onto the pages of a PDF, the fonts embedded and the text kept as
// text. A directory form is set in DejaVu Sans Mono (bold for double strike), each glyph
// on its printer cell: the font is scaled across to the cell's width and up to the
// 1/6-inch line, so box-drawing characters join across cells and lines; the form as a
// whole is then moved and scaled to its placement on the page. A label's address is set
// as a label program sets it: in the label font, as large as the label's area and the
// longest line allow up to the style's size, never below kLabelFontFloor.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printers/pdf/LabelSheetChoice.h"
#include "printers/pdf/PageGeometry.h"
#include "printers/pdf/PrinterInterpreter.h"

namespace norvella {

constexpr const char* kPrintFont = "DejaVu Sans Mono";

// Receives the PDF's bytes in order; returns false when they could not be written.
using PdfSink = std::function<bool(std::string_view bytes)>;

// How an address was set: its size in points, and whether some of it did not fit even
// at the floor and was cut (characters off the end of a line, or lines off the end).
struct AddressFit {
  double size = 0;
  bool cut = false;
};

// One PDF being written, page by page, all pages of one size. Throws Failure when the
// font lacks a code page 437 glyph, the label font is not installed, or the drawing fails.
class PdfDocument {
 public:
  PdfDocument(double width, double height, const std::string& title, const PdfSink& sink);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  void Draw(const PrintedForm& form, const Placement& place);
  // Sets the address's lines (code page 437) in the label's area.
  AddressFit DrawAddress(const std::vector<std::string>& lines, const LabelArea& label,
                         const LabelTextStyle& style);
  void EndPage();
  // Ends the last page (a blank one when none was begun, so the file is still a PDF)
  // and the file. Returns false when the sink refused bytes.
  bool Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A run's forms put into the layout's slots as they come, page after page; the heading
// label left out where the layout says so. A label run's forms are set as addresses in
// the style given; the labels whose address had to be cut are kept by name.
class RunRenderer {
 public:
  RunRenderer(const RunLayout& layout, const std::string& title, const PdfSink& sink,
              LabelTextStyle style = {});
  void Add(const PrintedForm& form);
  // Returns false when the sink refused bytes.
  bool Finish();
  const std::vector<std::string>& cutLabels() const { return cutLabels_; }

 private:
  const RunLayout& layout_;
  const LabelTextStyle style_;
  PdfDocument document_;
  long formsSeen_ = 0;
  long slot_ = 0;  // of the next form, counted from the first page's first slot
  std::vector<std::string> cutLabels_;
};

// The run's whole PDF from its forms. Returns false when the sink refused bytes.
bool RenderPdf(const std::vector<PrintedForm>& forms, const RunLayout& layout, const std::string& title,
               const PdfSink& sink, const LabelTextStyle& style = {});

}  // namespace norvella
