// The media a job asks for: the standard name of a known paper, Custom.WxH in points
// for a roll of labels and for paper the print system has no name for.
#include <gtest/gtest.h>

#include "printers/cups/JobMedia.h"

namespace norvella {
namespace {

TEST(JobMedia, NamesPaperAndRolls) {
  struct Case {
    MediaKind kind;
    double width, height;
    const char* media;
  };
  const Case cases[] = {
      {MediaKind::Sheet, 595.276, 841.89, "iso_a4_210x297mm"},
      {MediaKind::Sheet, 612, 792, "na_letter_8.5x11in"},
      {MediaKind::Sheet, 612, 1008, "na_legal_8.5x14in"},
      {MediaKind::Sheet, 419.53, 595.28, "iso_a5_148x210mm"},
      {MediaKind::Sheet, 841.89, 595.276, "iso_a4_210x297mm"},  // a sheet lying on its side
      {MediaKind::Sheet, 600, 700.4, "Custom.600x700"},         // no paper of that size
      {MediaKind::Roll, 252, 72, "Custom.252x72"},              // 3½ x 1 inch labels
      {MediaKind::Roll, 252, 108, "Custom.252x108"},            // 3½ x 1½ inch labels
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JobMedia(c.kind, c.width, c.height), c.media) << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace norvella
