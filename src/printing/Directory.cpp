// Double-strike goes on with the heading and stays on to the end; double width covers
// heading line 1 only. Each card block opens condensed and its rule closes condensed, so
// the rule prints at normal pitch.
#include "printing/Directory.h"

#include <string>

#include "printing/PrinterCodes.h"
#include "printing/ReportOrder.h"

namespace norvella {

void PrintDirectory(Program& p) {
  Console& c = p.console;
  c.PrinterWrite(std::string(kDoubleStrikeOn) + kDoubleWidthLine + "NORVELLA DIRECTORY", true);
  c.PrinterWrite(c.DateString(), true);
  c.PrinterWrite(kCancelDoubleWidth + std::string(80, '='), true);
  const std::string rule = kCondensedOff + std::string(80, '-');
  std::string line;
  ForEachCardInReportOrder(
      p.cards, p.print, [&c] { c.ServeEvents(); },
      [&] {
        c.PrinterWrite(kCondensedOn, false);
        for (int row = 1; row <= 8; ++row) {
          line.assign(p.cards.currentCard.Line(row));
          line.append(p.cards.currentCard.Line(row + 8));
          c.PrinterWrite(line, true);
        }
        c.PrinterWrite(rule, true);
      });
  c.PrinterWrite(std::string(kDoubleStrikeOff) + kFormFeed, false);
}

}  // namespace norvella
