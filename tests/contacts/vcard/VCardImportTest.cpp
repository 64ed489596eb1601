// vCard text and folders as cards: what a folder passes over is named, values too long
// for any card are refused or (a picture) passed over with a word, and the messages
// quote a file's text only in short.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/VisibleText.h"
#include "contacts/vcard/VCard.h"
#include "contacts/vcard/VCardImport.h"
#include "contacts/vcard/VCardText.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

std::string OneCard(const std::string& lines) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Berg\r\n" + lines + "TEL:+46 8 123\r\nEND:VCARD\r\n";
}

// A folder entry named *.vcf that is no file is named with what it is, and the files
// beside it are read; none of them is opened in a way that could wait.
TEST(VCardImport, AFolderNamesWhatItPassesOver) {
  TempFolder folder;
  const std::string dir = folder.File("contacts");
  ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
  WriteFile(dir + "/1.vcf", OneCard(""));
  ASSERT_EQ(::mkfifo((dir + "/2.vcf").c_str(), 0666), 0);
  ASSERT_EQ(::symlink("gone.vcf", (dir + "/3.vcf").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", (dir + "/4.vcf").c_str()), 0);
  ASSERT_EQ(::mkdir((dir + "/5.vcf").c_str(), 0777), 0);
  WriteFile(dir + "/notes.txt", "not a card");
  const ContactCards read = CardsFromVCardFolder(dir);
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.cards.size(), 1u);
  EXPECT_EQ(read.passedOver,
            (std::vector<std::string>{
                dir + "/2.vcf: not a regular file (a FIFO); passed over",
                dir + "/3.vcf: a symbolic link to \"gone.vcf\", which does not exist; passed over",
                dir + "/4.vcf: not a regular file (a character device); passed over",
                dir + "/5.vcf: not a regular file (a folder); passed over",
            }));
}

// Past kLongestVCardProperty a picture is passed over with a word and the rest of its
// contact kept; any other property refuses the file, naming its card and line.
TEST(VCardImport, PropertiesLongerThanAnyCardHolds) {
  std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:" + std::string(74, 'A') + "\r\n";
  size_t photoBytes = 27 + 74;  // unfolded, without line ends
  while (photo.size() < (5u << 20)) {
    photo.append(" ").append(74, 'A').append("\r\n");
    photoBytes += 74;
  }
  const ContactCards pictured = CardsFromVCardText(OneCard(photo), "a.vcf");
  EXPECT_EQ(pictured.problem, "");
  ASSERT_EQ(pictured.cards.size(), 1u);
  EXPECT_EQ(pictured.cards[0].Line(9).substr(0, 14), "Tel. +46 8 123");
  EXPECT_EQ(pictured.lossLines,
            (std::vector<std::string>{"a.vcf: card 1, Anna Berg: PHOTO of " + std::to_string(photoBytes) +
                                      " bytes passed over (longer than 1048576 bytes)"}));

  struct Case {
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {OneCard("NOTE:" + std::string(10u << 20, 'n') + "\r\n"),
       "a.vcf: card 1 (line 4): property NOTE: longer than 1048576 bytes"},
      {OneCard("NOTE:" + std::string((1u << 20) - 5, 'n') + "\r\n " + std::string(100, 'n') + "\r\n"),
       "a.vcf: card 1 (line 4): property NOTE: longer than 1048576 bytes"},
      {OneCard("X-" + std::string(2u << 20, 'Z') + "\r\n"), "a.vcf: card 1 (line 4): property X-" +
                                                                std::string(98, 'Z') + kEllipsis +
                                                                ": longer than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    const ContactCards read = CardsFromVCardText(c.text, "a.vcf");
    EXPECT_TRUE(read.cards.empty());
    EXPECT_EQ(read.problem, c.problem);
  }
}

// A problem quotes the file's text in short, and a loss line names its contact and what
// was left out each in short.
TEST(VCardImport, MessagesQuoteTheFileInShort) {
  const struct {
    std::string text;
    std::string problem;
  } problems[] = {
      {OneCard("VERSION:" + std::string(5000, '9') + "\r\n"),
       "a.vcf: card 1 (line 4), property VERSION: unknown version \"" + std::string(100, '9') + kEllipsis +
           "\" (2.1, 3.0 and 4.0 are read)"},
      {std::string(5000, 'P') + ":x\r\n",
       "a.vcf: line 1: property " + std::string(100, 'P') + kEllipsis + " outside a card (no BEGIN:VCARD)"},
  };
  for (const auto& c : problems) EXPECT_EQ(CardsFromVCardText(c.text, "a.vcf").problem, c.problem);

  const std::string name(300, 'N');
  std::string notes;
  for (int k = 0; k < 30; ++k) notes += std::string(200, static_cast<char>('a' + k % 26)) + "\\n";
  const ContactCards read = CardsFromVCardText(
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nNOTE:" + notes + "\r\nEND:VCARD\r\n", "a.vcf");
  ASSERT_EQ(read.lossLines.size(), 1u);
  const std::string& line = read.lossLines[0];
  EXPECT_EQ(line.rfind("a.vcf: card 1, " + std::string(100, 'N') + kEllipsis + ": left out of the BACK", 0),
            0u)
      << line;
  // The third note line, wrapped for its side, is cut at a hundred characters.
  const std::string wrapped(48, 'c');
  EXPECT_NE(line.find("\"" + wrapped + " " + wrapped + " cc" + kEllipsis + "\""), std::string::npos) << line;
  EXPECT_NE(line.find(" and "), std::string::npos) << line;
  EXPECT_LT(line.size(), 2000u);
}

// Read in pieces of any size, cut between cards as they arrive, a vCard text gives the
// cards, loss lines and problem (its card and line numbers included) of the whole text.
TEST(VCardImport, PiecesReadAsTheWholeText) {
  std::string many;
  for (int k = 0; k < 40; ++k) {
    const std::string uid = k % 3 == 0 ? "" : "UID:u-" + std::to_string(k) + "\r\n";
    many += OneCard(uid + "NOTE:card " + std::to_string(k) + "\r\n");
  }
  const std::string late = many + "BEGIN:VCARD\r\nFN:Bo\r\nADR;BROKEN\r\nEND:VCARD\r\n" + OneCard("");
  const std::string texts[] = {
      many,
      "\xEF\xBB\xBF" + many,
      late,                                                                   // a line that is no property
      many + "BEGIN:VCARD\r\nFN:Bo\r\n" + OneCard(""),                        // BEGIN before its END
      many + "BEGIN:VCARD\r\nFN:Bo\r\nNOTE:=\r\n END:VCARD\r\n",              // the text ends inside a card
      many + "END:VCARD\r\n",                                                 // END without BEGIN
      OneCard("NOTE:" + std::string(400, 'x') + "\r\n") + "\n\nend:vcard\n",  // losses, lower case
      "BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFN:B\nEND:VCARD \nBEGIN:VCARD\nFN:C\nEND:VCARD\n",
      many + "BEGIN:VCARD\r\nFN:Bo\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nEND:VCARD\r\n" + OneCard(""),
      "",
      "\r\n\r\n",
      "BEGIN:VCARD\rFN:A\rEND:VCARD\rBEGIN:VCARD\rFN:B\rEND:VCARD\r",                          // bare CR
      "BEGIN:VCARD\r\r\nFN:A\r\r\nEND:VCARD\r\r\nBEGIN:VCARD\r\r\nFN:B\r\r\nEND:VCARD\r\r\n",  // CR CR LF
      many + OneCard("AGENT:\r\nBEGIN:VCARD\r\nFN:Fred\r\nEND:VCARD\r\n") + many,              // nested
  };
  for (const std::string& text : texts) {
    const ContactCards whole = CardsFromVCardText(text, "cards.vcf");
    for (const size_t pieceSize : {size_t{1}, size_t{7}, size_t{64}, text.size() + 1}) {
      size_t at = 0;
      size_t readAtFirstCard = 0;
      std::vector<Card> cards;
      std::vector<std::string> vcards;
      std::vector<std::string> uids;
      const ContactCards pieces = CardsFromVCardPieces(
          [&](char* buffer, size_t size) {
            const size_t part = std::min({size, pieceSize, text.size() - at});
            std::memcpy(buffer, text.data() + at, part);
            at += part;
            return part;
          },
          "", "cards.vcf",
          [&](const Card& card, std::string_view vcard, std::string_view uid) {
            if (cards.empty()) readAtFirstCard = at;
            cards.push_back(card);
            vcards.emplace_back(vcard);
            uids.emplace_back(uid);
          });
      const std::string what = VisibleText(text.substr(0, 60)) + " in pieces of " + std::to_string(pieceSize);
      EXPECT_EQ(pieces.problem, whole.problem) << what;
      // The first card goes on before the rest of a long text is read.
      if (text.size() > 1000 && pieceSize < 100) {
        EXPECT_LT(readAtFirstCard, text.size() / 2) << what;
      }
      EXPECT_EQ(pieces.lossLines, whole.lossLines) << what;
      if (whole.problem.empty()) {
        EXPECT_TRUE(cards == whole.cards) << what;
        // Each card comes with its own vCard's text, as the whole text pairs them.
        EXPECT_EQ(vcards, whole.vcards) << what;
        EXPECT_EQ(whole.vcards.size(), whole.cards.size()) << what;
        // And with that vCard's UID, as the vCard alone gives it.
        ASSERT_EQ(uids.size(), whole.vcards.size()) << what;
        for (size_t k = 0; k < uids.size(); ++k) EXPECT_EQ(uids[k], VCardUid(whole.vcards[k])) << what;
      }
    }
  }
}

}  // namespace
}  // namespace norvella::testing
