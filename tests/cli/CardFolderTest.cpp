// Which folder the cards are in, and how the printer setting keeps naming what the user
// meant once the program has moved there.
#include <gtest/gtest.h>

#include "cli/CardFolder.h"

namespace norvella {
namespace {

TEST(CardFolder, PrinterSettingAnchoredToTheStartFolder) {
  struct Case {
    const char* setting;
    const char* anchored;
  };
  const Case cases[] = {
      {nullptr, ""},                         // vant.prn in the card folder
      {"", ""},                              //
      {"cards.pdf", "/home/ann/cards.pdf"},  // a file named from where the user is
      {"out/run.prn", "/home/ann/out/run.prn"},
      {"/dev/usb/lp0", "/dev/usb/lp0"},  // absolute names stay
      {"|lp -o raw", "|lp -o raw"},      // a command is no file name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnchoredPrinterSetting(c.setting, "/home/ann"), c.anchored)
        << (c.setting ? c.setting : "(unset)");
  }
}

}  // namespace
}  // namespace norvella
