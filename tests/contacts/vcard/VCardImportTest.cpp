// vCard files as phones and programs save them, read onto cards: UTF-16 with or without
// its byte-order mark, and the lines that are no property named and passed over.
#include <gtest/gtest.h>

#include "contacts/vcard/VCardImport.h"

namespace norvella {
namespace {

std::string Utf16(std::string_view ascii, bool little) {
  std::string out;
  for (char c : ascii) {
    out += little ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return out;
}

TEST(VCardImport, Utf16WithAndWithoutItsMark) {
  const std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Smith\r\nEND:VCARD\r\n";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"little-endian, marked", "\xFF\xFE" + Utf16(text, true)},
      {"big-endian, marked", "\xFE\xFF" + Utf16(text, false)},
      {"little-endian, unmarked", Utf16(text, true)},
      {"big-endian, unmarked", Utf16(text, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(LooksLikeVCard(c.bytes));
    const ContactCards read = CardsFromVCardText(c.bytes, "phone.vcf");
    EXPECT_EQ(read.problem, "");
    ASSERT_EQ(read.cards.size(), 1u);
    EXPECT_EQ(read.cards[0].Line(1).substr(0, 10), "Anna Smith");
  }
  const ContactCards odd = CardsFromVCardText(Utf16(text, true) + "X", "odd.vcf");
  EXPECT_EQ(odd.problem, "odd.vcf: the text is UTF-16 (told by its zero bytes) and ends in half a character");
}

TEST(VCardImport, ALineThatIsNoPropertyIsToldAndTheCardKept) {
  const ContactCards read = CardsFromVCardText("BEGIN:VCARD\nVERSION:3.0\nFN\nFN:Bo\nEND:VCARD\n", "a.vcf");
  EXPECT_EQ(read.problem, "");
  ASSERT_EQ(read.cards.size(), 1u);
  EXPECT_EQ(read.lossLines,
            std::vector<std::string>{
                "a.vcf: card 1 (line 3): \"FN\" is not a property (it has no colon), passed over"});
}

}  // namespace
}  // namespace norvella
