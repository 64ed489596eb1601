// The printer's state while it reads a run: pitch (condensed), one-line double width,
// double strike, the print position and the line on the form. Condensed and double
// strike hold until switched off, across lines and forms; double width ends with the line.
#include "printers/pdf/PrinterInterpreter.h"

namespace norvella {
namespace {

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kFormFeed = 12;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kDoubleWidthOn = 14;   // SO
constexpr unsigned char kCondensedOn = 15;     // SI
constexpr unsigned char kCondensedOff = 18;    // DC2
constexpr unsigned char kDoubleWidthOff = 20;  // DC4
constexpr unsigned char kEscape = 27;

}  // namespace

PrinterInterpreter::PrinterInterpreter(int linesPerForm, FormDone formDone)
    : linesPerForm_(linesPerForm), formDone_(std::move(formDone)) {}

void PrinterInterpreter::Read(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size(); ++at) {
    const auto code = static_cast<unsigned char>(bytes[at]);
    if (escapePending_) {
      escapePending_ = false;
      Escape(static_cast<char>(code));
    } else if (code == kEscape) {
      escapePending_ = true;
    } else if (code >= 32) {
      Print(static_cast<char>(code));
    } else {
      Control(code);
    }
  }
}

void PrinterInterpreter::Finish() {
  escapePending_ = false;
  EjectForm();
}

void PrinterInterpreter::Escape(char command) {
  if (command == 'G') heavy_ = true;
  if (command == 'H') heavy_ = false;
}

void PrinterInterpreter::Control(unsigned char code) {
  switch (code) {
    case kCarriageReturn:
      x_ = 0;
      break;
    case kLineFeed:
      // The paper moves; the print head stays where it is, as the printer does.
      doubleWidth_ = false;
      if (++line_ == linesPerForm_) EjectForm();
      break;
    case kFormFeed:
      doubleWidth_ = false;
      x_ = 0;
      EjectForm();
      break;
    case kDoubleWidthOn:
      doubleWidth_ = true;
      break;
    case kDoubleWidthOff:
      doubleWidth_ = false;
      break;
    case kCondensedOn:
      condensed_ = true;
      break;
    case kCondensedOff:
      condensed_ = false;
      break;
    default:
      break;
  }
}

void PrinterInterpreter::Print(char code) {
  const int width = (condensed_ ? kCondensedCell : kNormalCell) * (doubleWidth_ ? 2 : 1);
  std::vector<GlyphRun>& runs = form_.runs;
  if (!runs.empty()) {
    GlyphRun& last = runs.back();
    const int lastEnd = last.x + last.cellWidth * static_cast<int>(last.codes.size());
    if (last.line == line_ && last.cellWidth == width && last.heavy == heavy_ && lastEnd == x_) {
      last.codes += code;
      x_ += width;
      return;
    }
  }
  runs.push_back({line_, x_, width, heavy_, std::string(1, code)});
  x_ += width;
}

// The paper goes to the top of the next form; the one just left is handed on if printed on.
void PrinterInterpreter::EjectForm() {
  PrintedForm done = std::move(form_);
  form_ = PrintedForm{};
  line_ = 0;
  if (!done.runs.empty()) formDone_(std::move(done));
}

std::vector<PrintedForm> InterpretPrinterStream(std::string_view bytes, int linesPerForm) {
  std::vector<PrintedForm> forms;
  PrinterInterpreter interpreter(linesPerForm, [&](PrintedForm&& form) { forms.push_back(std::move(form)); });
  interpreter.Read(bytes);
  interpreter.Finish();
  return forms;
}

}  // namespace norvella
