// `norvella sync` with a phone: a CardDAV server of the test's own (Radicale, and
// xandikos), vdirsyncer keeping a vCard folder in step with it, and the phone's edits
// made as plain HTTP on the server (curl PUT and DELETE). Each round is what a user's
// timer runs: vdirsyncer sync, norvella sync, vdirsyncer sync.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "e2e/CardDav.h"
#include "e2e/Cards.h"
#include "e2e/Commands.h"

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

}  // namespace
}  // namespace norvella::e2e
