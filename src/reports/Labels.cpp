// At 6 lines to the inch every block this sends is exactly one label high, heading
// included, so the strip stays aligned with no paper movement of its own. Card lines go
// out whole, 48 characters with their trailing spaces.
#include "reports/Labels.h"

#include <string>

#include "base/Cp437.h"
#include "base/Cp437Glyphs.h"
#include "base/Text.h"
#include "reports/PrinterCodes.h"
#include "reports/ReportOrder.h"

namespace norvella {

namespace {

constexpr int kFrontLines = 8;

struct LabelSize {
  std::string sizeLine;  // heading line 2
  int emptyHeadingLines;
  int cardLines;  // FRONT lines 1..cardLines
  int emptyCardLines;
};

const LabelSize& SizeFor(const std::string& printChoice) {
  static const LabelSize oneInch{std::string(kCancelDoubleWidth) + "3" + kOneHalf + " by 1 labels", 3, 6, 0};
  static const LabelSize oneAndHalfInch{
      std::string(kCancelDoubleWidth) + "3" + kOneHalf + " by 1" + kOneHalf + " labels", 6, 7, 2};
  return printChoice == "2" ? oneAndHalfInch : oneInch;
}

}  // namespace

LabelRun PrintLabels(Console& c, const CardFile& cards, const PrintState& print) {
  const LabelSize& size = SizeFor(print.printChoice);
  c.PrinterWrite(std::string(kDoubleStrikeOn) + kDoubleWidthLine + "NORVELLA", true);
  c.PrinterWrite(size.sizeLine, true);
  for (int n = 0; n < size.emptyHeadingLines; ++n) c.PrinterWrite("", true);
  c.PrinterWrite(kCondensedOn, true);
  LabelRun result;
  result.printed = ForEachCardInReportOrder(
      cards, print, [&c] { c.ServeEvents(); },
      [&](const Card& card) {
        for (int line = 1; line <= size.cardLines; ++line) c.PrinterWrite(card.Line(line), true);
        for (int n = 0; n < size.emptyCardLines; ++n) c.PrinterWrite("", true);
        for (int line = size.cardLines + 1; line <= kFrontLines; ++line) {
          if (!TrimSpaces(card.Line(line)).empty()) {
            result.leftOut.push_back(CardName(card));
            break;
          }
        }
      });
  c.PrinterWrite(std::string(kCondensedOff) + kDoubleStrikeOff, true);
  return result;
}

std::string CardName(const Card& card) {
  for (int line = 1; line <= kFrontLines; ++line) {
    const std::string_view name = TrimSpaces(card.Line(line));
    if (!name.empty()) return Cp437TextToUtf8(name);
  }
  return "(a blank card)";
}

}  // namespace norvella
