// Shared by the PDF tests: printer streams written from the report layouts (directory
// heading, card blocks and closing codes; label headings and label blocks), a run of
// the PDF port on such a stream, and what the PDF tools we did not write say about the
// file: pdfinfo's page count and size, pdftotext's text and word boxes, pdffonts' fonts,
// pdftohtml's text sizes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printers/Printer.h"

namespace norvella::testing {

// Code page 437 bytes of a UTF-8 text (each character must have a code).
std::string Cp437(std::string_view utf8);

// A card of sixteen lines given as UTF-8, padded with blank lines and spaces; 768 bytes.
std::string CardOf(const std::vector<std::string>& lines);
// Line n (1-16) of such a card, 48 bytes.
std::string LineOf(const std::string& card, int n);

std::string DirectoryStream(const std::string& date, const std::vector<std::string>& cards);
// choice '1' (3½ x 1) or '2' (3½ x 1½).
std::string LabelStream(char choice, const std::vector<std::string>& cards);

// Sets or unsets an environment variable for one test and puts it back afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value);
  ~ScopedVariable();

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// One print run of a PDF port on `path`.
void PrintToPdf(const std::string& path, PrintKind kind, std::string_view bytes);

struct CommandResult {
  int status = -1;  // the exit status, -1 when it did not exit
  std::string output;
};
// Runs a shell command, standard error merged into the output.
CommandResult RunCommand(const std::string& command);

struct PdfInfo {
  int pages = 0;
  double width = 0;  // of page 1, points
  double height = 0;
};
PdfInfo InfoOf(const std::string& path);
// pdfinfo's size of every page, "W x H" rounded to whole points.
std::vector<std::string> PageSizes(const std::string& path);

// pdftotext -layout of one page (1-based), as UTF-8 lines without their line ends.
std::vector<std::string> LayoutLines(const std::string& path, int page);

// The same without blank lines, each trimmed and with every run of spaces made one.
std::vector<std::string> SqueezedLines(const std::string& path, int page);

struct Word {
  double xMin, yMin, xMax, yMax;  // points from the page's top-left
  std::string text;               // UTF-8
};
// pdftotext -bbox's words of one page.
std::vector<Word> WordsOf(const std::string& path, int page);

struct PdfFont {
  std::string name;
  bool embedded = false;
  bool unicodeMap = false;
};
std::vector<PdfFont> FontsOf(const std::string& path);

// The size in whole points of the font each line of text on a page is set in, in the
// order pdftohtml -xml gives the lines.
std::vector<int> TextSizesOf(const std::string& path, int page);

// The share of dark pixels in a grey rendering of one page at `dpi` (pdftoppm).
double InkOf(const std::string& path, int page, int dpi);

}  // namespace norvella::testing
