// A one-line edit of a card changes its vCard in the one property that line shows, and
// nowhere else: over the vCards other programs wrote (the public fixture files) and
// rich hand-made ones, each edit at a time, every other content line (its parameters
// and group too) stays as it was, REV aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "base/Text.h"
#include "contacts/ContactLayout.h"
#include "contacts/sync/KeptVCard.h"
#include "contacts/vcard/VCard.h"
#include "contacts/vcard/VCardConversion.h"
#include "contacts/vcard/VCardText.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

// Two addresses with regions, three phones (one grouped with a label), a firm and a
// title, a photo, categories and a spouse: what a phone keeps and a card cannot show.
const char* const kHandMade[] = {
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:hand-1\r\nFN:Greta Hoffmann\r\nN:Hoffmann;Greta;;;\r\n"
    "ORG:Hoffmann Werkzeug GmbH;Vertrieb\r\nTITLE:Leiterin\r\n"
    "ADR;TYPE=HOME,PREF:;;Lindenstr. 12;Darmstadt;Hessen;64283;Deutschland\r\n"
    "ADR;TYPE=WORK:;;Am Hafen 3;Magdeburg;Sachsen-Anhalt;39104;Deutschland\r\n"
    "TEL;TYPE=CELL,VOICE:+49 170 1234567\r\nTEL;TYPE=HOME:+49 6151 123456\r\n"
    "item1.TEL:+49 391 555123\r\nitem1.X-ABLabel:Boat\r\n"
    "EMAIL;TYPE=INTERNET,PREF:greta@example.de\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQg\r\n"
    " KCgkICQkKDA8\r\n"
    "CATEGORIES:Familie,Arbeit\r\nX-SPOUSE:Jens Hoffmann\r\nREV:2024-02-01T10:00:00Z\r\nEND:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1\r\nFN:Sam Carter\r\n"
    "N:Carter;Sam;;;\r\nORG:Carter & Sons\r\n"
    "ADR;TYPE=work;LABEL=\"100 Main St\\nSpringfield, IL 62704\\nUSA\":;;100 Main "
    "St;Springfield;IL;62704;USA\r\n"
    "TEL;VALUE=uri;TYPE=\"voice,cell\":tel:+1-217-555-0199\r\nTEL;VALUE=uri;TYPE=work:tel:+1-217-555-0100\r\n"
    "EMAIL;TYPE=work:sam@example.com\r\nURL:https://example.com/sam\r\nBDAY:19800517\r\n"
    "NOTE:Met at the fair\\nLikes tea\r\nCATEGORIES:clients\r\nEND:VCARD\r\n",
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The card's items as laid out, to find the line an edit goes to.
std::vector<CardItem> ItemsOf(const std::string& vcard) {
  std::vector<CardItem> items;
  LayOutContact(*ReadVCardWithSources(vcard), &items);
  return items;
}

// The first card line showing a field, and where in that line the field ends; 0 for none.
std::pair<int, size_t> LineOfField(const std::vector<CardItem>& items, CardField field) {
  for (const CardItem& item : items) {
    for (const CardItem::Span& span : item.spans) {
      if (span.part.field != field) continue;
      for (size_t k = 0; k < item.lines.size(); ++k) {
        const auto [begin, end] = item.lines[k];
        if (span.end > begin && span.end <= end)
          return {item.firstLine + static_cast<int>(k), span.end - begin};
      }
    }
  }
  return {0, 0};
}

std::string LineText(const Card& card, int n) {
  return std::string(TrimRightSpaces(card.Line(n)));
}

struct Edit {
  const char* what;
  std::set<std::string> may;                                       // the properties that may differ
  std::function<bool(const std::vector<CardItem>&, Card&)> apply;  // false: not for this card
  // Whether the edited card's lines all read back from the vCard: a line more on a full
  // FRONT sends the firm and title to the BACK instead.
  bool readsBack = true;
};

const std::vector<Edit>& Edits() {
  static const std::vector<Edit> edits = {
      {"the street",
       {"ADR", "LABEL"},
       [](const std::vector<CardItem>& items, Card& card) {
         // A street line, or an address's label line (its first one shows the street).
         auto [line, end] = LineOfField(items, CardField::kStreet);
         if (line == 0) std::tie(line, end) = LineOfField(items, CardField::kLabel);
         if (line == 0) return false;
         card.SetLine(line, LineText(card, line) + " B");
         return true;
       }},
      {"the town",
       {"ADR", "LABEL"},
       [](const std::vector<CardItem>& items, Card& card) {
         const auto [line, end] = LineOfField(items, CardField::kLocality);
         if (line == 0) return false;
         std::string text = LineText(card, line);
         card.SetLine(line, text.insert(std::min(end, text.size()), "-Nord"));
         return true;
       }},
      {"one phone's last digit",
       {"TEL", "X-MS-TEL"},
       [](const std::vector<CardItem>& items, Card& card) {
         const auto [line, end] = LineOfField(items, CardField::kPhone);
         if (line == 0) return false;
         std::string text = LineText(card, line);
         const size_t digit = text.find_last_of("0123456789", end - 1);
         if (digit == std::string::npos) return false;
         text[digit] = text[digit] == '9' ? '0' : static_cast<char>(text[digit] + 1);
         card.SetLine(line, text);
         return true;
       }},
      {"the firm",
       {"ORG"},
       [](const std::vector<CardItem>& items, Card& card) {
         const auto [line, end] = LineOfField(items, CardField::kOrganisation);
         if (line == 0) return false;
         std::string text = LineText(card, line);
         card.SetLine(line, text.insert(std::min(end, text.size()), " Nord"));
         return true;
       }},
      {"a note line",
       {"NOTE"},
       [](const std::vector<CardItem>& items, Card& card) {
         const auto [line, end] = LineOfField(items, CardField::kNote);
         if (line == 0 || end + 5 > kLineLength) return false;
         std::string text = LineText(card, line);
         card.SetLine(line, text.insert(std::min(end, text.size()), " (ok)"));
         return true;
       }},
      {"a further address's street",
       {"ADR", "LABEL"},
       [](const std::vector<CardItem>& items, Card& card) {
         for (const CardItem& item : items) {
           if (item.kind != ItemKind::kFurtherAddress || item.lines.size() != 1) continue;
           for (const CardItem::Span& span : item.spans) {
             if (span.part.field != CardField::kStreet || item.text.size() + 2 > kLineLength) continue;
             std::string text = LineText(card, item.firstLine);
             card.SetLine(item.firstLine, text.insert(std::min(span.end, text.size()), " B"));
             return true;
           }
         }
         return false;
       }},
      {"a cleared e-mail line",
       {"EMAIL"},
       [](const std::vector<CardItem>& items, Card& card) {
         const auto [line, end] = LineOfField(items, CardField::kEmail);
         if (line == 0) return false;
         card.SetLine(line, "");
         return true;
       }},
      {"a new e-mail line",
       {"EMAIL"},
       [](const std::vector<CardItem>&, Card& card) {
         for (int n = 9; n <= kCardLines; ++n) {
           if (LineText(card, n).empty()) {
             card.SetLine(n, "new.person@example.org");
             return true;
           }
         }
         return false;
       }},
      {"a line inserted above the address",
       {"ADR", "LABEL"},
       [](const std::vector<CardItem>& items, Card& card) {
         int first = 0;
         for (const CardItem& item : items) {
           if (item.kind == ItemKind::kAddress && !item.lines.empty() && first == 0) first = item.firstLine;
         }
         if (first == 0 || !LineText(card, 8).empty()) return false;
         for (int n = 8; n > first; --n) card.SetLine(n, LineText(card, n - 1));
         card.SetLine(first, "Building 5");
         return true;
       },
       false},
  };
  return edits;
}

// The content lines of a card, unfolded, REV left out, each with how often it stands.
std::map<std::string, int> ContentLines(std::string_view card) {
  std::map<std::string, int> lines;
  for (const VCardContentLine& line : VCardContentLines(card)) {
    if (line.name != "REV") ++lines[UnfoldedVCardLine(line.raw)];
  }
  return lines;
}

std::string NameOf(const std::string& line) {
  std::string name = AsciiUpper(line.substr(0, line.find_first_of(";:")));
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

// A content line's group, name and parameters, a LABEL parameter left out.
std::string HeadOf(const std::string& line) {
  std::string head = line.substr(0, line.find(line.find(";LABEL=\"") != std::string::npos ? "\":" : ":"));
  const size_t label = head.find(";LABEL=\"");
  if (label != std::string::npos) head.erase(label, head.find('"', label + 8) + 1 - label);
  return head;
}

// Every vCard the check runs over: each card of each fixture file, and the hand-made ones.
std::vector<std::pair<std::string, std::string>> Subjects() {
  std::vector<std::pair<std::string, std::string>> subjects;
  for (const char* file :
       {"John_Doe_ANDROID.vcf", "John_Doe_BLACK_BERRY.vcf", "John_Doe_EVOLUTION.vcf", "John_Doe_GMAIL.vcf",
        "John_Doe_IPHONE.vcf", "John_Doe_LOTUS_NOTES.vcf", "John_Doe_MAC_ADDRESS_BOOK.vcf",
        "John_Doe_MS_OUTLOOK.vcf", "gmail-list.vcf", "gmail-single.vcf", "gmail-single2.vcf",
        "outlook-2003.vcf", "outlook-2007.vcf", "thunderbird-MoreFunctionsForAddressBook-extension.vcf"}) {
    const std::string text = ReadText(std::string(NORVELLA_PUBLIC_VCARDS) + "/" + file);
    EXPECT_FALSE(text.empty()) << file;
    int k = 0;
    for (std::string_view card : VCardTexts(text)) {
      subjects.emplace_back(std::string(file) + " #" + std::to_string(++k), std::string(card));
    }
  }
  int k = 0;
  for (const char* card : kHandMade) subjects.emplace_back("hand-made #" + std::to_string(++k), card);
  // Cards typed here, their vCard the one their first export wrote.
  const Card typed[] = {
      MakeCard({"Anna Berg", "Berg & Co. GmbH", "Main St 1", "Springfield, IL 62704", "", "", "", "",
                "Tel. 555 0100", "Mobile 555 0199", "anna@example.org", "Birthday 1980-05-17", "Likes tea"}),
      MakeCard({"Jens Kr\x81ger", "Hauptstr. 5", "10435 Berlin", "Germany", "", "", "", "",
                "Fax work +49 30 123456", "jens@example.de", "https://example.de", "Spouse: Eva"}),
  };
  k = 0;
  for (const Card& card : typed) {
    const std::string vcard = KeptVCard("", Card(), card, VCardVersion::k30, "typed-" + std::to_string(++k));
    EXPECT_EQ(LayOutContact(ReadVCards(vcard).contacts.at(0)).card, card) << vcard;
    subjects.emplace_back("typed here #" + std::to_string(k), vcard);
  }
  return subjects;
}

TEST(OneLineEdit, ChangesOnlyThePropertyTheLineShows) {
  int edited = 0;
  for (const auto& [name, text] : Subjects()) {
    if (!ReadVCardWithSources(text)) continue;  // a fixture our reader refuses is not synced either
    const Card card = LayOutContact(ReadVCards(text).contacts.at(0)).card;
    const std::vector<CardItem> items = ItemsOf(text);
    // What a rewrite keeps is the base in the version the folder holds (2.1 goes out as 3.0).
    const std::string base =
        ConvertVCard(text, VCardSyntaxOf(text) == VCardSyntax::k40 ? VCardVersion::k40 : VCardVersion::k30);
    const std::string uid = VCardUid(text).empty() ? "the-uid" : VCardUid(text);
    for (const Edit& edit : Edits()) {
      Card now = card;
      if (!edit.apply(items, now)) continue;
      SCOPED_TRACE(name + ", " + edit.what);
      ++edited;
      const std::string kept = KeptVCard(text, card, now, VCardVersion::k30, uid);
      std::map<std::string, int> before = ContentLines(base), after = ContentLines(kept);
      if (VCardUid(text).empty()) after.erase("UID:" + uid);
      std::vector<std::string> gone, added;
      for (const auto& [line, count] : before) {
        for (int k = after.count(line) ? after[line] : 0; k < count; ++k) gone.push_back(line);
      }
      for (const auto& [line, count] : after) {
        for (int k = before.count(line) ? before[line] : 0; k < count; ++k) added.push_back(line);
      }
      EXPECT_LE(gone.size() + added.size(), 4u) << kept;
      EXPECT_FALSE(gone.empty() && added.empty()) << "the edit went nowhere:\n" << kept;
      for (const auto* lines : {&gone, &added}) {
        for (const std::string& line : *lines)
          EXPECT_EQ(edit.may.count(NameOf(line)), 1u) << line << "\n" << kept;
      }
      // A line rewritten keeps its group and parameters (a label parameter says the
      // address as it is now): only the value differs.
      for (const std::string& was : gone) {
        for (const std::string& is : added) {
          if (NameOf(was) == NameOf(is) && NameOf(was) != "LABEL") {
            EXPECT_EQ(HeadOf(was), HeadOf(is)) << was << " / " << is;
          }
        }
      }
      // Every line of the card now reads back from what was written (the layout may set
      // them otherwise: a longer address sends the firm to the BACK, and a line cleared
      // on a full side makes room for what was left out).
      const VCardRead read = ReadVCards(kept);
      ASSERT_EQ(read.contacts.size(), 1u) << read.problem;
      const Card back = LayOutContact(read.contacts[0]).card;
      std::multiset<std::string> shown, wanted;
      for (int n = 1; n <= kCardLines; ++n) {
        if (!LineText(back, n).empty()) shown.insert(LineText(back, n));
        if (!LineText(now, n).empty()) wanted.insert(LineText(now, n));
      }
      if (edit.readsBack) {
        EXPECT_TRUE(std::includes(shown.begin(), shown.end(), wanted.begin(), wanted.end())) << kept;
      } else {
        EXPECT_TRUE(shown.count("Building 5")) << kept;
      }
    }
  }
  EXPECT_GT(edited, 60);
}

}  // namespace
}  // namespace norvella::testing
