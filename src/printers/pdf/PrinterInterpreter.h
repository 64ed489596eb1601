// The printer stream read as a dot-matrix printer of the Epson family prints it. The
// paper is a strip of forms (directory pages or labels) of a fixed number of lines; each
// printable byte lands as a glyph in a cell of the current pitch on the current line.
// Positions are printer units: x in 1/120 inch from the left margin, lines of 1/6 inch
// from the top of the form. Pure: no drawing and no files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norvella {

constexpr int kUnitsPerInch = 120;
constexpr int kLinesPerInch = 6;
constexpr int kNormalCell = 12;    // 10 characters per inch
constexpr int kCondensedCell = 7;  // 17.14 characters per inch

// Consecutive characters of one line printed in one style, one cell each.
struct GlyphRun {
  int line = 0;        // 0-based from the top of the form
  int x = 0;           // left edge of the first cell
  int cellWidth = 0;   // doubled in double width
  bool heavy = false;  // double strike
  std::string codes;   // code page 437, codes 32-255

  bool operator==(const GlyphRun&) const = default;
};

// A form that received at least one printable character; forms that received none
// (the paper advance after a run's last line) are left out.
struct PrintedForm {
  std::vector<GlyphRun> runs;

  bool operator==(const PrintedForm&) const = default;
};

// Reads a run's bytes as they come, in pieces of any size, and hands on each form as soon
// as the paper leaves it, so that a run is never held whole. Interprets CR, LF, FF,
// ESC G / ESC H, SO / DC4, SI / DC2; every other code below 32 and every other ESC
// sequence (ESC and the byte after it) is ignored.
class PrinterInterpreter {
 public:
  using FormDone = std::function<void(PrintedForm&& form)>;
  PrinterInterpreter(int linesPerForm, FormDone formDone);

  void Read(std::string_view bytes);
  // The end of the run: the form under the print head, if printed on, is handed on.
  void Finish();

 private:
  void Escape(char command);
  void Control(unsigned char code);
  void Print(char code);
  void EjectForm();

  const int linesPerForm_;
  FormDone formDone_;
  bool escapePending_ = false;  // an ESC was the last byte of the piece before
  bool condensed_ = false;
  bool doubleWidth_ = false;
  bool heavy_ = false;
  int x_ = 0;
  int line_ = 0;
  PrintedForm form_;
};

// A whole run's forms at once.
std::vector<PrintedForm> InterpretPrinterStream(std::string_view bytes, int linesPerForm);

}  // namespace norvella
