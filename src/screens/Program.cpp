#include "screens/Program.h"

#include "base/Settings.h"

namespace norvella {

Program::Program(Console& console)
    : console(console),
      caseMode(CaseModeNamed(Setting("capitals"))),
      searchMatching(Setting("search") == "ignore-case" ? Matching::IgnoringCaseAndAccents : Matching::Exact),
      sortOrder(SortOrderNamed(Setting("sort"))) {}

void SetColours(Program& p, Colour fore, Colour back) {
  p.foreColor = fore;
  p.backColor = back;
  ApplyColours(p);
}

void ApplyColours(Program& p) {
  p.console.SetColours(p.foreColor, p.backColor);
}

}  // namespace norvella
