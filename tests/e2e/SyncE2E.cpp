// `norvella sync` with a phone: a CardDAV server of the test's own (Radicale, and
// xandikos), vdirsyncer keeping a vCard folder in step with it, and the phone's edits
// made as plain HTTP on the server (curl PUT and DELETE). Each round is what a user's
// timer runs: vdirsyncer sync, norvella sync, vdirsyncer sync. The cards' own changes are
// written into the card file, or made in the program on a terminal of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "e2e/CardDav.h"
#include "e2e/Cards.h"
#include "e2e/Commands.h"
#include "e2e/Tmux.h"

namespace norvella::e2e {
namespace {

// A vCard's properties after unfolding, in any order: servers may reorder them.
std::multiset<std::string> Properties(const std::string& text) {
  std::multiset<std::string> properties;
  std::string unfolded;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      unfolded += line.substr(1);
      continue;
    }
    if (!unfolded.empty()) properties.insert(unfolded);
    unfolded = line;
  }
  if (!unfolded.empty()) properties.insert(unfolded);
  return properties;
}

std::string Crlf(const std::string& lines) {
  std::string out;
  for (char c : lines) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// `text` with its first `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Олга Иванова with a photo, groups and a field of another program: nothing of it but
// the e-mail fits a card as it is.
const std::string kOlga = Crlf(
    "BEGIN:VCARD\nVERSION:3.0\nUID:olga-1\nFN:Ольга Иванова\nN:Иванова;Ольга;;;\n"
    "EMAIL;TYPE=INTERNET:olga@example.ru\nCATEGORIES:Family,Friends\nX-PHONETIC-FIRST-NAME:Olga\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/"
    "2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8\n"
    " ODAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA\n"
    "END:VCARD\n");

std::string Hans(const std::string& number) {
  return Crlf(
      "BEGIN:VCARD\nVERSION:3.0\nUID:hans\nFN:Hans Müller\nN:Müller;Hans;;;\nTEL;TYPE=CELL:" + number +
      "\nPHOTO;ENCODING=b;TYPE=JPEG:R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\n"
      "END:VCARD\n");
}

// The properties that differ between two vCards of one contact, as python3-vobject reads
// them: "-NAME" for one only the first has, "+NAME" for one only the second has.
std::vector<std::string> Changes(const std::string& before, const std::string& after) {
  Folder folder;
  WriteFile(folder.File("before.vcf"), before);
  WriteFile(folder.File("after.vcf"), after);
  const Outcome compared =
      RunIn(folder.path(), "/usr/bin/python3 " + Quote(NORVELLA_PROPERTY_CHANGES) + " before.vcf after.vcf");
  EXPECT_EQ(compared.status, 0) << compared.err;
  std::vector<std::string> changes;
  for (size_t at = 0; at < compared.out.size();) {
    const size_t end = compared.out.find('\n', at);
    changes.push_back(compared.out.substr(at, end - at));
    at = end + 1;
  }
  return changes;
}

class PhoneAndCards {
 public:
  explicit PhoneAndCards(CardDavKind kind) : server_(kind, folder_.File("server")) {
    std::filesystem::create_directories(folder_.File("cards"));
    std::filesystem::create_directories(folder_.File("vdir/contacts"));
    WriteFile(folder_.File("vdirsyncer.conf"),
              "[general]\nstatus_path = \"" + folder_.File("status") +
                  "/\"\n\n[pair book]\na = \"cards\"\nb = \"phone\"\ncollections = null\n"
                  "conflict_resolution = \"b wins\"\n\n[storage cards]\ntype = \"filesystem\"\npath = \"" +
                  Vdir() + "/\"\nfileext = \".vcf\"\n\n[storage phone]\ntype = \"carddav\"\nurl = \"" +
                  server_.collectionUrl() + "\"\nusername = \"norvella\"\npassword = \"unused\"\n");
  }

  bool Ready() {
    return server_.up() &&
           RunIn(folder_.path(), "yes | vdirsyncer -c vdirsyncer.conf discover book >/dev/null").status == 0;
  }
  std::string Vdir() const { return folder_.File("vdir/contacts"); }
  std::string CardFolder() const { return folder_.File("cards"); }
  std::string CardFile() const { return folder_.File("cards/vant.m"); }

  Outcome Norvella(const std::string& arguments) {
    return RunIn(folder_.File("cards"), "\"$NORVELLA\" " + arguments);
  }
  // One round; norvella's own outcome.
  Outcome Round() {
    const Outcome pull = RunIn(folder_.path(), "vdirsyncer -c vdirsyncer.conf sync");
    EXPECT_EQ(pull.status, 0) << pull.out << pull.err;
    const Outcome sync = Norvella("sync ../vdir/contacts");
    EXPECT_EQ(sync.status, 0) << sync.err;
    const Outcome push = RunIn(folder_.path(), "vdirsyncer -c vdirsyncer.conf sync");
    EXPECT_EQ(push.status, 0) << push.out << push.err;
    return sync;
  }

  // The phone.
  void Put(const std::string& name, const std::string& vcard) {
    WriteFile(folder_.File("put.vcf"), vcard);
    const Outcome put = RunIn(folder_.path(),
                              "curl -sf --noproxy '*' -X PUT -H 'Content-Type: text/vcard; "
                              "charset=utf-8' --data-binary @put.vcf " +
                                  Quote(server_.collectionUrl() + name));
    EXPECT_EQ(put.status, 0) << name << put.err;
  }
  void Delete(const std::string& name) {
    EXPECT_EQ(
        RunIn(folder_.path(), "curl -sf --noproxy '*' -X DELETE " + Quote(server_.collectionUrl() + name))
            .status,
        0);
  }
  std::string Get(const std::string& name) {
    return RunIn(folder_.path(), "curl -sf --noproxy '*' " + Quote(server_.collectionUrl() + name)).out;
  }
  // Every item on the server by name.
  std::map<std::string, std::string> ServerItems() {
    const Outcome list = RunIn(
        folder_.path(), "curl -sf --noproxy '*' -X PROPFIND -H 'Depth: 1' " + Quote(server_.collectionUrl()));
    // Each item's href ends in its name: ".../NAME.vcf</...href>".
    std::map<std::string, std::string> items;
    for (size_t end = list.out.find(".vcf<"); end != std::string::npos;
         end = list.out.find(".vcf<", end + 1)) {
      const size_t start = list.out.find_last_of("/>", end) + 1;
      const std::string name = list.out.substr(start, end + 4 - start);
      items[name] = Get(name);
    }
    return items;
  }
  std::map<std::string, std::string> VdirFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Vdir())) {
      if (entry.path().extension() == ".vcf") files[entry.path().filename()] = ReadFile(entry.path());
    }
    return files;
  }
  // The name of the folder's file holding `text`.
  std::string FileHolding(const std::string& text) const {
    for (const auto& [name, content] : VdirFiles()) {
      if (content.find(text) != std::string::npos) return name;
    }
    return "";
  }

  // The cards: live records by number, line 1 .. 16 trimmed.
  std::map<int, std::vector<std::string>> Cards() const {
    std::map<int, std::vector<std::string>> cards;
    const std::string bytes = ReadFile(CardFile());
    for (size_t at = 0; at + 768 <= bytes.size(); at += 768) {
      if (bytes.compare(at, 48, std::string("Deleted") + std::string(41, ' ')) == 0) continue;
      std::vector<std::string>& lines = cards[static_cast<int>(at / 768) + 1];
      for (int n = 0; n < 16; ++n) {
        std::string line = bytes.substr(at + n * 48, 48);
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
      }
    }
    return cards;
  }
  int RecordOf(const std::string& line1) const {
    for (const auto& [record, lines] : Cards()) {
      if (lines[0] == line1) return record;
    }
    return 0;
  }
  int LineHolding(int record, const std::string& text) const {
    const std::vector<std::string> lines = Cards().at(record);
    for (size_t n = 0; n < lines.size(); ++n) {
      if (lines[n] == text) return static_cast<int>(n) + 1;
    }
    return 0;
  }
  void SetLine(int record, int line, std::string text) {
    std::string bytes = ReadFile(CardFile());
    text.resize(48, ' ');
    bytes.replace((record - 1) * 768 + (line - 1) * 48, 48, text);
    WriteFile(CardFile(), bytes);
  }

 private:
  Folder folder_;
  PrivateCardDav server_;
};

class SyncE2E : public ::testing::TestWithParam<CardDavKind> {};

TEST_P(SyncE2E, APhoneAndTheCardsInStep) {
  PhoneAndCards p(GetParam());
  ASSERT_TRUE(p.Ready()) << "the server did not start, or vdirsyncer did not find its address book";
  WriteFile(p.CardFile(), Record({"Anna Smith", "", "", "", "", "", "", "", "anna@example.com"}));
  WriteFile(p.Vdir() + "/../olga.vcf", kOlga);
  ASSERT_EQ(p.Norvella("import ../vdir/olga.vcf").status, 0);
  p.Put("hans.vcf", Hans("+49 170 1234567"));

  // Cards to the server with everything they came with; the phone's contact to the cards.
  EXPECT_EQ(p.Round().err, "");
  ASSERT_EQ(p.Cards().size(), 3u);
  const int hans = p.RecordOf("Hans M\x81ller");
  ASSERT_NE(hans, 0);
  EXPECT_EQ(Properties(p.Get("olga-1.vcf")), Properties(kOlga));
  const std::string annaName = p.FileHolding("FN:Anna Smith");
  ASSERT_NE(annaName, "");
  EXPECT_NE(p.Get(annaName).find("EMAIL;TYPE=INTERNET:anna@example.com"), std::string::npos);

  // Edited on the phone: the card changes in its own record, under its UID.
  p.Put("hans.vcf", Hans("+49 170 7654321"));
  EXPECT_EQ(p.Round().err, "");
  EXPECT_EQ(p.RecordOf("Hans M\x81ller"), hans);
  EXPECT_EQ(p.Cards().at(hans)[8], "Mobile +49 170 7654321");
  EXPECT_NE(p.VdirFiles().at("hans.vcf").find("UID:hans"), std::string::npos);

  // New on the phone, then deleted there.
  p.Put("zoe.vcf", Crlf("BEGIN:VCARD\nVERSION:3.0\nUID:zoe\nFN:Zoë Berg\nEMAIL:zoe@example.se\nEND:VCARD\n"));
  EXPECT_EQ(p.Round().err, "");
  EXPECT_NE(p.RecordOf("Zo\x89 Berg"), 0);
  p.Delete("zoe.vcf");
  EXPECT_EQ(p.Round().err, "");
  EXPECT_EQ(p.RecordOf("Zo\x89 Berg"), 0);
  EXPECT_EQ(p.Cards().size(), 3u);

  // Renamed here: the same UID on the server, the phone's photo kept.
  p.SetLine(hans, 1, "Hans Mueller");
  EXPECT_EQ(p.Round().err, "");
  std::multiset<std::string> renamed = Properties(Hans("+49 170 7654321"));
  renamed.erase("FN:Hans Müller");
  renamed.erase("N:Müller;Hans;;;");
  renamed.insert("FN:Hans Mueller");
  renamed.insert("N:Mueller;Hans;;;");
  EXPECT_EQ(Properties(p.Get("hans.vcf")), renamed);

  // The Cyrillic contact through the phone and back: only what a line changed is new.
  std::string olgaThere = kOlga;
  olgaThere.insert(olgaThere.find("END:VCARD"), "TEL;TYPE=CELL:+7 495 123 4567\r\n");
  p.Put("olga-1.vcf", olgaThere);
  EXPECT_EQ(p.Round().err, "");
  const int olga = p.RecordOf("Olga Ivanova");
  ASSERT_NE(olga, 0) << "the Cyrillic name as the cards show it, in Latin letters";
  const int email = p.LineHolding(olga, "olga@example.ru");
  ASSERT_NE(email, 0);
  p.SetLine(olga, email, "olga@example.com");
  EXPECT_EQ(p.Round().err, "");
  std::multiset<std::string> olgaNow = Properties(olgaThere);
  olgaNow.erase("EMAIL;TYPE=INTERNET:olga@example.ru");
  olgaNow.insert("EMAIL;TYPE=INTERNET:olga@example.com");
  EXPECT_EQ(Properties(p.Get("olga-1.vcf")), olgaNow);

  // Changed on both sides: both kept, on the cards and on the server, and told.
  const int anna = p.RecordOf("Anna Smith");
  p.SetLine(anna, 9, "anna@example.org");
  std::string annaThere = p.Get(annaName);
  annaThere.insert(annaThere.find("END:VCARD"), "TEL;TYPE=CELL:+1 217 555 0199\r\n");
  p.Put(annaName, annaThere);
  const Outcome both = p.Round();
  EXPECT_EQ(
      both.err,
      "norvella: Anna Smith: changed on both sides; the card stays as it is, and the folder's version is "
      "kept as a second card marked \"Conflict copy: changed on both sides\"\n");
  EXPECT_EQ(p.Cards().at(anna)[8], "anna@example.org");
  int copies = 0;
  for (const auto& [record, lines] : p.Cards()) {
    if (lines[0] == "Anna Smith" && record != anna) {
      ++copies;
      EXPECT_EQ(lines[8], "Mobile +1 217 555 0199");
      EXPECT_EQ(lines[9], "anna@example.com");
    }
  }
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(p.Cards().size(), 4u);

  // At the end the server holds exactly what the folder does, and another round changes nothing.
  const std::map<std::string, std::string> items = p.ServerItems();
  const std::map<std::string, std::string> files = p.VdirFiles();
  ASSERT_EQ(items.size(), 4u);
  for (const auto& [name, content] : files) {
    ASSERT_EQ(items.count(name), 1u) << name;
    EXPECT_EQ(Properties(items.at(name)), Properties(content)) << name;
  }
  const Outcome quiet = p.Round();
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(
      quiet.out,
      "sync ../vdir/contacts: cards 0 updated, 0 added, 0 deleted; files 0 written, 0 added, 0 removed; 0 "
      "conflicts\n");
}

// Greta Hoffmann as a phone keeps her: two addresses with their regions, three phones
// (one grouped with a label of its own), a firm with a unit, a title, a photo,
// categories and a spouse.
const std::string kGreta = Crlf(
    "BEGIN:VCARD\nVERSION:3.0\nUID:greta\nFN:Greta Hoffmann\nN:Hoffmann;Greta;;;\n"
    "ORG:Hoffmann Werkzeug GmbH;Vertrieb\nTITLE:Leiterin\n"
    "ADR;TYPE=HOME,PREF:;;Lindenstr. 12;Darmstadt;Hessen;64283;Deutschland\n"
    "ADR;TYPE=WORK:;;Am Hafen 3;Magdeburg;Sachsen-Anhalt;39104;Deutschland\n"
    "TEL;TYPE=CELL,VOICE:+49 170 1234567\nTEL;TYPE=HOME:+49 6151 123456\n"
    "item1.TEL:+49 391 555123\nitem1.X-ABLabel:Boat\nEMAIL;TYPE=INTERNET,PREF:greta@example.de\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\n"
    "CATEGORIES:Familie,Arbeit\nX-SPOUSE:Jens Hoffmann\nEND:VCARD\n");

// A sync is judged by the phone: after each one-line edit of the card, the server's vCard
// differs from the one before in that one property only, as python3-vobject reads them.
TEST_P(SyncE2E, AOneLineEditChangesOnePropertyOnThePhone) {
  PhoneAndCards p(GetParam());
  ASSERT_TRUE(p.Ready()) << "the server did not start, or vdirsyncer did not find its address book";
  WriteFile(p.CardFile(), "");
  p.Put("greta.vcf", kGreta);
  EXPECT_EQ(p.Round().err, "");
  const int greta = p.RecordOf("Greta Hoffmann");
  ASSERT_NE(greta, 0);
  ASSERT_EQ(p.Cards().at(greta),
            (std::vector<std::string>{
                "Greta Hoffmann", "Hoffmann Werkzeug GmbH, Vertrieb", "Leiterin", "Lindenstr. 12",
                "64283 Darmstadt", "Deutschland", "", "", "Mobile +49 170 1234567",
                "Tel. home +49 6151 123456", "Tel. +49 391 555123 (Boat)", "greta@example.de",
                "Spouse: Jens Hoffmann", "Work: Am Hafen 3, 39104 Magdeburg, Deutschland", "", ""}));
  struct Edit {
    const char* what;
    int line;
    const char* text;  // the line's text now; "" clears it
    std::vector<std::string> changes;
  };
  const Edit edits[] = {
      {"the street", 4, "Lindenstr. 12 B", {"+ADR", "-ADR"}},
      {"the town", 5, "64283 Darmstadt-Eberstadt", {"+ADR", "-ADR"}},
      {"one phone's last digit", 9, "Mobile +49 170 1234568", {"+TEL", "-TEL"}},
      {"the firm's unit", 2, "Hoffmann Werkzeug GmbH, Einkauf", {"+ORG", "-ORG"}},
      {"the title", 3, "Prokuristin", {"+TITLE", "-TITLE"}},
      {"a cleared line", 12, "", {"-EMAIL"}},
      {"a new e-mail line", 15, "greta.hoffmann@example.com", {"+EMAIL"}},
      {"the further address's street",
       14,
       "Work: Am Hafen 5, 39104 Magdeburg, Deutschland",
       {"+ADR", "-ADR"}},
  };
  std::string before = p.Get("greta.vcf");
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    p.SetLine(greta, edit.line, edit.text);
    EXPECT_EQ(p.Round().err, "");
    const std::string after = p.Get("greta.vcf");
    EXPECT_EQ(Changes(before, after), edit.changes) << after;
    before = after;
  }
  // A line inserted above the address: the lines below it move down, and it is a street line.
  const std::vector<std::string> lines = p.Cards().at(greta);
  p.SetLine(greta, 4, "Haus B");
  for (int n = 5; n <= 7; ++n) p.SetLine(greta, n, lines[n - 2]);
  EXPECT_EQ(p.Round().err, "");
  const std::string after = p.Get("greta.vcf");
  EXPECT_EQ(Changes(before, after), (std::vector<std::string>{"+ADR", "-ADR"})) << after;
  EXPECT_EQ(Properties(after).count(
                "ADR;TYPE=HOME,PREF:;;Haus B\\nLindenstr. 12 B;Darmstadt-Eberstadt;Hessen;64283;Deutschland"),
            1u)
      << after;
  EXPECT_EQ(Properties(after).count("ADR;TYPE=WORK:;;Am Hafen 5;Magdeburg;Sachsen-Anhalt;39104;Deutschland"),
            1u)
      << after;
  EXPECT_EQ(
      p.Round().out,
      "sync ../vdir/contacts: cards 0 updated, 0 added, 0 deleted; files 0 written, 0 added, 0 removed; 0 "
      "conflicts\n");
}

// Jürgen Müller as a phone exports him in vCard 2.1: the name quoted-printable in UTF-8
// with a soft line break, and a LABEL with one (which a server refuses in 2.1).
const std::string kJuergen21 = Crlf(
    "BEGIN:VCARD\nVERSION:2.1\nUID:juergen-1\n"
    "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\n"
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BC=\nrgen M=C3=BCller\n"
    "TEL;CELL:+49 170 1234567\nEMAIL;INTERNET:juergen@example.de\n"
    "LABEL;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Hauptstra=C3=9Fe 1=0D=0A=\n80331 M=C3=BCnchen\n"
    "END:VCARD\n");

// An imported 2.1 card, edited here, reaches the server as 3.0 with every property, and
// khard reads the server's copy with the name decoded.
TEST_P(SyncE2E, AnImportedVCard21ReachesTheServerAs30) {
  PhoneAndCards p(GetParam());
  ASSERT_TRUE(p.Ready()) << "the server did not start, or vdirsyncer did not find its address book";
  WriteFile(p.CardFile(), "");
  WriteFile(p.Vdir() + "/../juergen.vcf", kJuergen21);
  ASSERT_EQ(p.Norvella("import ../vdir/juergen.vcf").status, 0);
  const int juergen = p.RecordOf("J\x81rgen M\x81ller");
  ASSERT_NE(juergen, 0);
  const int phone = p.LineHolding(juergen, "Mobile +49 170 1234567");
  ASSERT_NE(phone, 0);
  p.SetLine(juergen, phone, "Mobile +49 170 7654321");
  const Outcome first = p.Round();
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(
      first.out,
      "sync ../vdir/contacts: cards 0 updated, 0 added, 0 deleted; files 0 written, 1 added, 0 removed; 0 "
      "conflicts\n");

  const std::map<std::string, std::string> items = p.ServerItems();
  ASSERT_EQ(items.size(), 1u);
  const std::string& there = items.begin()->second;
  std::multiset<std::string> expected =
      Properties(Crlf("BEGIN:VCARD\nVERSION:3.0\nUID:juergen-1\nN:Müller;Jürgen;;;\nFN:Jürgen Müller\n"
                      "TEL;TYPE=CELL:+49 170 7654321\nEMAIL;TYPE=INTERNET:juergen@example.de\n"
                      "LABEL;TYPE=HOME:Hauptstraße 1\\n80331 München\nEND:VCARD\n"));
  std::multiset<std::string> held = Properties(there);
  std::erase_if(held, [](const std::string& line) { return line.starts_with("REV:"); });
  EXPECT_EQ(held, expected) << there;
  EXPECT_EQ(Properties(p.VdirFiles().begin()->second), Properties(there));

  Folder fromServer;
  std::filesystem::create_directories(fromServer.File("book"));
  WriteFile(fromServer.File("book/juergen.vcf"), there);
  WriteFile(fromServer.File("khard.conf"), "[addressbooks]\n[[book]]\npath = " + fromServer.File("book") +
                                               "\n[general]\ndefault_action = list\neditor = /bin/false\n"
                                               "merge_editor = /bin/false\n");
  const Outcome list = RunIn(fromServer.path(), "khard -c khard.conf list");
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("Jürgen Müller"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("=C3"), std::string::npos) << list.out;

  // Nothing more to convert or write: the store keeps what went there.
  const Outcome quiet = p.Round();
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(
      quiet.out,
      "sync ../vdir/contacts: cards 0 updated, 0 added, 0 deleted; files 0 written, 0 added, 0 removed; 0 "
      "conflicts\n");
}

// John Smith with what no card line holds: a photo, categories, a spouse.
const std::string kJohn = Crlf(
    "BEGIN:VCARD\nVERSION:3.0\nUID:john\nFN:John Smith\nN:Smith;John;;;\n"
    "ADR;TYPE=HOME:;;1 Main Street;Springfield;IL;62704;\nCATEGORIES:Golf\nX-SPOUSE:Jane Smith\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\nEND:VCARD\n");

// Deleted in the program, and Mary Jones of the same town entered before the next round,
// taking John's record: John goes from the server, Mary comes under a UID of her own,
// with nothing of John's.
TEST_P(SyncE2E, ADeletedContactsRecordTakenByANewCardIsTwoContacts) {
  PhoneAndCards p(GetParam());
  ASSERT_TRUE(p.Ready()) << "the server did not start, or vdirsyncer did not find its address book";
  WriteFile(p.CardFile(), "");
  p.Put("john.vcf", kJohn);
  EXPECT_EQ(p.Round().err, "");
  const int john = p.RecordOf("John Smith");
  ASSERT_NE(john, 0);
  ASSERT_EQ(p.Cards().at(john)[2], "Springfield, IL 62704");

  TmuxSession tmux;
  tmux.Line("cd " + Quote(p.CardFolder()));
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  tmux.Text("s");
  ASSERT_TRUE(tmux.WaitFor("Search For:")) << tmux.Screen();
  tmux.Text("john smith");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("K)eep   C)ontinue   A)bort")) << tmux.Screen();
  tmux.Text("k");
  ASSERT_TRUE(tmux.WaitFor("E)dit   D)elete   A)bort")) << tmux.Screen();
  tmux.Text("d");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
  for (const char* line : {"Mary Jones", "9 Elm Street", "Springfield, IL 62704"}) {
    tmux.Text(line);
    tmux.Keys({"Down"});
  }
  tmux.Keys({"F1"});
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  ASSERT_EQ(p.RecordOf("Mary Jones"), john) << "Mary took another record than John's";
  ASSERT_EQ(p.Cards().at(john)[2], "Springfield, IL 62704");

  EXPECT_EQ(p.Round().err, "");
  const std::map<std::string, std::string> items = p.ServerItems();
  EXPECT_EQ(items.count("john.vcf"), 0u) << "John is still on the server";
  ASSERT_EQ(items.size(), 1u);
  const std::string mary = items.begin()->second;
  EXPECT_NE(mary.find("FN:Mary Jones"), std::string::npos) << mary;
  for (const char* his : {"UID:john", "PHOTO", "CATEGORIES", "X-SPOUSE", "Smith"})
    EXPECT_EQ(mary.find(his), std::string::npos) << his << "\n" << mary;
  const Outcome quiet = p.Round();
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(
      quiet.out,
      "sync ../vdir/contacts: cards 0 updated, 0 added, 0 deleted; files 0 written, 0 added, 0 removed; 0 "
      "conflicts\n");
}

// A file of two contacts dropped into the folder (one UID with "@", one with "/"): sync
// leaves it as it is and gives each contact a file of its own under a safe name, and the
// first its own UID, by which vdirsyncer knows the file of two: vdirsyncer finds no two
// items alike and uploads both. Once the user removes the file, the server holds the two
// contacts once each, as the folder does.
TEST_P(SyncE2E, AFileOfTwoContactsReachesTheServerAsTwo) {
  PhoneAndCards p(GetParam());
  ASSERT_TRUE(p.Ready()) << "the server did not start, or vdirsyncer did not find its address book";
  WriteFile(p.CardFile(), "");
  WriteFile(p.Vdir() + "/both.vcf",
            Crlf("BEGIN:VCARD\nVERSION:3.0\nUID:pia@example.org\nFN:Pia Lind\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:3.0\nUID:ola/1\nFN:Ola Lind\nEND:VCARD\n"));
  const Outcome sync = p.Norvella("sync ../vdir/contacts");
  EXPECT_EQ(sync.err, "norvella: ../vdir/contacts/both.vcf: holds 2 contacts; left as it is\n");
  EXPECT_EQ(p.Cards().size(), 2u);
  // Radicale refuses the file of two (400), xandikos takes it; neither stops at a UID twice.
  const Outcome push = RunIn(p.Vdir() + "/../..", "vdirsyncer -c vdirsyncer.conf sync");
  EXPECT_EQ(push.err.find("multiple items with the same UID"), std::string::npos) << push.err;

  std::filesystem::remove(p.Vdir() + "/both.vcf");
  EXPECT_EQ(p.Round().err, "");
  EXPECT_EQ(p.Cards().size(), 2u);
  // The server names its items as vdirsyncer does, by UID or at random: compared by content.
  std::multiset<std::multiset<std::string>> there, here;
  for (const auto& [name, content] : p.ServerItems()) there.insert(Properties(content));
  for (const auto& [name, content] : p.VdirFiles()) here.insert(Properties(content));
  EXPECT_EQ(there.size(), 2u);
  EXPECT_EQ(there, here);
  EXPECT_EQ(p.VdirFiles().count(p.FileHolding("UID:ola/1")), 1u);
  EXPECT_NE(p.FileHolding("FN:Pia Lind"), "");
  EXPECT_EQ(p.Round().err, "");
}

// The program open on a terminal while the timer's rounds run beside it: a contact new
// on the phone reaches the cards and the menu's counter; a phone edit of the very card
// open in the form leaves the phone's version in its record, and F1 saves the typed card
// as a new card with the bar saying so; the next round sends both to the server.
TEST_P(SyncE2E, RoundsBesideTheOpenProgram) {
  PhoneAndCards p(GetParam());
  ASSERT_TRUE(p.Ready()) << "the server did not start, or vdirsyncer did not find its address book";
  WriteFile(p.CardFile(), Record({"Anna Smith", "", "", "", "", "", "", "", "anna@example.com"}));
  p.Put("hans.vcf", Hans("+49 170 1234567"));
  // The first round makes the store, and says so.
  EXPECT_NE(p.Round().err.find("norvella-sync.db: not there yet"), std::string::npos);
  ASSERT_EQ(p.Cards().size(), 2u);
  const int hans = p.RecordOf("Hans M\x81ller");
  ASSERT_NE(hans, 0);

  TmuxSession tmux;
  tmux.Line("cd " + Quote(p.CardFolder()));
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("***2")) << tmux.Screen();
  p.Put("zoe.vcf", Crlf("BEGIN:VCARD\nVERSION:3.0\nUID:zoe\nFN:Zoe Berg\nEMAIL:zoe@example.se\nEND:VCARD\n"));
  EXPECT_EQ(p.Round().err, "");
  EXPECT_NE(p.RecordOf("Zoe Berg"), 0);
  EXPECT_TRUE(tmux.WaitFor("***3")) << tmux.Screen();

  tmux.Text("s");
  ASSERT_TRUE(tmux.WaitFor("Search For:")) << tmux.Screen();
  tmux.Text("Hans");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("K)eep   C)ontinue   A)bort")) << tmux.Screen();
  tmux.Text("k");
  ASSERT_TRUE(tmux.WaitFor("E)dit   D)elete   A)bort")) << tmux.Screen();
  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
  tmux.Keys({"Down"});
  tmux.Text("Room 12");
  ASSERT_TRUE(tmux.WaitFor("Room 12")) << tmux.Screen();
  p.Put("hans.vcf", Hans("+49 170 7654321"));
  EXPECT_EQ(p.Round().err, "");
  EXPECT_EQ(p.Cards().at(hans)[8], "Mobile +49 170 7654321");
  tmux.Keys({"F1"});
  EXPECT_TRUE(tmux.WaitFor("the card was changed by sync meanwhile; yours is saved as a new card"))
      << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitFor("***4")) << tmux.Screen();

  // Both versions are cards: the phone's in Hans's record, the typed one new.
  EXPECT_EQ(p.Cards().at(hans)[8], "Mobile +49 170 7654321");
  EXPECT_EQ(p.Cards().at(hans)[1], "");
  int typed = 0;
  for (const auto& [record, lines] : p.Cards()) {
    if (record != hans && lines[0] == "Hans M\x81ller") {
      typed = record;
      EXPECT_EQ(lines[1], "Room 12");
      EXPECT_EQ(lines[8], "Mobile +49 170 1234567");
    }
  }
  ASSERT_NE(typed, 0) << "the typed card was not saved";

  // The next round, with the program still open, sends both.
  EXPECT_EQ(p.Round().err, "");
  int onServer = 0;
  bool typedThere = false;
  for (const auto& [name, content] : p.ServerItems()) {
    if (content.find("FN:Hans M") == std::string::npos) continue;
    ++onServer;
    typedThere = typedThere || content.find("Room 12") != std::string::npos;
  }
  EXPECT_EQ(onServer, 2);
  EXPECT_TRUE(typedThere);
  EXPECT_NE(p.Get("hans.vcf").find("+49 170 7654321"), std::string::npos);
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
}

// Anna typed here and Anna from the phone, merged with `norvella merge`: the next round
// leaves the phone one Anna, under the typed card's UID and item, with the phone's
// number, photo and categories, and the phone's own item gone.
TEST_P(SyncE2E, AMergedCardReachesThePhoneAsOneContactWithEveryProperty) {
  PhoneAndCards p(GetParam());
  ASSERT_TRUE(p.Ready()) << "the server did not start, or vdirsyncer did not find its address book";
  std::string typed = "Berg, Anna";
  typed.resize(8 * 48, ' ');
  typed += "anna@example.org";
  typed.resize(768, ' ');
  WriteFile(p.CardFile(), typed);
  p.Put("anna-phone.vcf",
        Crlf("BEGIN:VCARD\nVERSION:3.0\nUID:anna-phone\nFN:Anna Berg\nN:Berg;Anna;;;\n"
             "TEL;TYPE=CELL:+49 170 1234567\nCATEGORIES:Friends\n"
             "PHOTO;ENCODING=b;TYPE=JPEG:R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\n"
             "END:VCARD\n"));
  p.Round();  // the first, which makes the store and says so
  std::map<std::string, std::string> items = p.ServerItems();
  ASSERT_EQ(items.size(), 2u);
  std::string name, uid;
  for (const auto& [item, vcard] : items) {
    if (vcard.find("anna@example.org") == std::string::npos) continue;
    name = item;
    const size_t at = vcard.find("UID:") + 4;
    uid = vcard.substr(at, vcard.find('\r', at) - at);
  }
  ASSERT_FALSE(name.empty());
  const Outcome listed = p.Norvella("duplicates");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "1\tBerg, Anna\n2\tAnna Berg\n1 2\tsame name\n\n");

  const Outcome merged = p.Norvella("merge 1 2");
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(p.Round().err, "");
  items = p.ServerItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items.begin()->first, name);
  const std::string& anna = items.begin()->second;
  for (const std::string& kept :
       {"UID:" + uid, std::string("anna@example.org"), std::string("+49 170 1234567"),
        std::string("CATEGORIES:Friends"), std::string("PHOTO")})
    EXPECT_NE(anna.find(kept), std::string::npos) << kept << "\n" << anna;
  EXPECT_EQ(anna.find("anna-phone"), std::string::npos) << anna;
  EXPECT_EQ(p.Norvella("duplicates").status, 1);
  const Outcome quiet = p.Round();
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(
      quiet.out,
      "sync ../vdir/contacts: cards 0 updated, 0 added, 0 deleted; files 0 written, 0 added, 0 removed; 0 "
      "conflicts\n");
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncE2E, ::testing::Values(CardDavKind::kRadicale, CardDavKind::kXandikos),
                         [](const ::testing::TestParamInfo<CardDavKind>& info) {
                           return info.param == CardDavKind::kRadicale ? "Radicale" : "Xandikos";
                         });

}  // namespace
}  // namespace norvella::e2e

namespace norvella::e2e {
namespace {

// Without a server: an imported vCard's card exports as it came, its UID and all, and
// with only the property whose line changed written anew (in the version asked for); export --vdir leaves a
// file changed since it wrote it as it is, and says to sync.
TEST(StoredExchangeE2E, ACardExportsTheVCardItCameFrom) {
  Folder folder;
  WriteFile(folder.File("vant.m"), "");
  WriteFile(folder.File("olga.vcf"), kOlga);
  ASSERT_EQ(RunIn(folder.path(), "\"$NORVELLA\" import olga.vcf").status, 0);
  const Outcome same = RunIn(folder.path(), "\"$NORVELLA\" export --vcard");
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(Properties(same.out), Properties(kOlga));

  std::string cards = ReadFile(folder.File("vant.m"));
  const size_t email = cards.find("olga@example.ru");
  ASSERT_NE(email, std::string::npos);
  cards.replace(email, 15, "olga@example.se");
  WriteFile(folder.File("vant.m"), cards);
  std::multiset<std::string> changed = Properties(kOlga);
  changed.erase("EMAIL;TYPE=INTERNET:olga@example.ru");
  changed.insert("EMAIL;TYPE=INTERNET:olga@example.se");
  // Asked for 4.0, the kept 3.0 vCard comes out as 4.0, its photo a data: address.
  changed.erase("VERSION:3.0");
  changed.insert("VERSION:4.0");
  const std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:";
  const auto found = std::find_if(changed.begin(), changed.end(),
                                  [&](const std::string& line) { return line.starts_with(photo); });
  ASSERT_NE(found, changed.end());
  changed.insert(std::string("PHOTO:data:image/jpeg;base64,").append(*found, photo.size()));
  changed.erase(found);
  EXPECT_EQ(Properties(RunIn(folder.path(), "\"$NORVELLA\" export --vcard=4.0").out), changed);

  const Outcome first = RunIn(folder.path(), "\"$NORVELLA\" export --vdir book");
  EXPECT_EQ(first.out, "1 card in book: 1 written, 0 unchanged, 0 removed\n") << first.err;
  const std::string edited =
      Replaced(ReadFile(folder.File("book/olga-1.vcf")), "CATEGORIES:Family,Friends", "CATEGORIES:Family");
  WriteFile(folder.File("book/olga-1.vcf"), edited);
  const Outcome again = RunIn(folder.path(), "\"$NORVELLA\" export --vdir book");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out,
            "1 card in book: 0 written, 1 unchanged, 0 removed; 1 file changed there left as it was\n");
  EXPECT_EQ(
      again.err,
      "norvella: book/olga-1.vcf: differs from what was last written there; left as it is (norvella sync "
      "takes it in)\n");
  EXPECT_EQ(ReadFile(folder.File("book/olga-1.vcf")), edited);
}

// The folder's version is the vdir-version setting's, from the environment or --set, for
// sync and export --vdir alike, an imported 2.1 vCard converted at its first write;
// --vcard=VERSION beside --vdir names it for the one run; 2.1 is no folder's version.
TEST(StoredExchangeE2E, AFoldersFilesAreInTheVersionTheSettingNames) {
  Folder folder;
  WriteFile(folder.File("vant.m"), "");
  WriteFile(folder.File("juergen.vcf"), kJuergen21);
  ASSERT_EQ(RunIn(folder.path(), "\"$NORVELLA\" import juergen.vcf").status, 0);
  std::filesystem::create_directories(folder.File("synced"));
  const struct {
    const char* command;
    const char* folder;
    const char* version;
  } cases[] = {
      {"\"$NORVELLA\" export --vdir three", "three", "VERSION:3.0"},
      {"NORVELLA_VDIR_VERSION=4.0 \"$NORVELLA\" export --vdir four", "four", "VERSION:4.0"},
      {"\"$NORVELLA\" --set vdir-version=4.0 sync synced", "synced", "VERSION:4.0"},
      {"NORVELLA_VDIR_VERSION=4.0 \"$NORVELLA\" export --vcard=3.0 --vdir named", "named", "VERSION:3.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Outcome ran = RunIn(folder.path(), c.command);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::string file = ReadFile(folder.File(std::string(c.folder) + "/juergen-1.vcf"));
    EXPECT_NE(file.find(std::string("\r\n") + c.version + "\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("FN:Jürgen Müller\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("QUOTED-PRINTABLE"), std::string::npos) << file;
  }
  const Outcome refused = RunIn(folder.path(), "\"$NORVELLA\" --set vdir-version=2.1 sync synced");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "norvella: --set vdir-version: \"2.1\" is not one of 3.0, 4.0\n");
}

}  // namespace
}  // namespace norvella::e2e
