// At 6 lines to the inch every block this sends is exactly one label high, heading
// included, so the strip stays aligned with no paper movement of its own. Card lines go
// out whole, 48 characters with their trailing spaces.
#include "reports/Labels.h"

#include <string>

#include "base/Cp437Glyphs.h"
#include "reports/PrinterCodes.h"
#include "reports/ReportOrder.h"

namespace norvella {

namespace {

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

int64_t PrintLabels(Console& c, const CardFile& cards, const PrintState& print) {
  const LabelSize& size = SizeFor(print.printChoice);
  c.PrinterWrite(std::string(kDoubleStrikeOn) + kDoubleWidthLine + "NORVELLA", true);
  c.PrinterWrite(size.sizeLine, true);
  for (int n = 0; n < size.emptyHeadingLines; ++n) c.PrinterWrite("", true);
  c.PrinterWrite(kCondensedOn, true);
  const int64_t printed = ForEachCardInReportOrder(
      cards, print, [&c] { c.ServeEvents(); },
      [&](const Card& card) {
        for (int line = 1; line <= size.cardLines; ++line) c.PrinterWrite(card.Line(line), true);
        for (int n = 0; n < size.emptyCardLines; ++n) c.PrinterWrite("", true);
      });
  c.PrinterWrite(std::string(kCondensedOff) + kDoubleStrikeOff, true);
  return printed;
}

}  // namespace norvella
