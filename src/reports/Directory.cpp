// Double-strike goes on with the heading and stays on to the end; double width covers
// heading line 1 only. Each card block opens condensed and its rule closes condensed, so
// the rule prints at normal pitch.
#include "reports/Directory.h"

#include <string>

#include "reports/PrinterCodes.h"
#include "reports/ReportOrder.h"

namespace norvella {

int64_t PrintDirectory(Console& c, const CardFile& cards, const PrintState& print) {
  c.PrinterWrite(std::string(kDoubleStrikeOn) + kDoubleWidthLine + "NORVELLA DIRECTORY", true);
  c.PrinterWrite(c.DateString(), true);
  c.PrinterWrite(kCancelDoubleWidth + std::string(80, '='), true);
  const std::string rule = kCondensedOff + std::string(80, '-');
  std::string line;
  const int64_t printed = ForEachCardInReportOrder(
      cards, print, [&c] { c.ServeEvents(); },
      [&](const Card& card) {
        c.PrinterWrite(kCondensedOn, false);
        for (int row = 1; row <= 8; ++row) {
          line.assign(card.Line(row));
          line.append(card.Line(row + 8));
          c.PrinterWrite(line, true);
        }
        c.PrinterWrite(rule, true);
      });
  c.PrinterWrite(std::string(kDoubleStrikeOff) + kFormFeed, false);
  return printed;
}

}  // namespace norvella
