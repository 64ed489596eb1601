// Contacts in and out through the real binary and through programs we did not write:
// vCards exported and read by python3-vobject and khard, vCards those programs wrote
// imported, the import's messages (what a card lost, --strict, a malformed card), and a
// round trip through a CardDAV server (Radicale, started here) by vdirsyncer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "e2e/CardDav.h"
#include "e2e/Cards.h"
#include "e2e/Tmux.h"

namespace norvella::e2e {
namespace {

// Checks the vCard export and import by running shell commands in a temporary folder and comparing
// exit status, output, messages and card file bytes with fixed expectations. Each test first
// writes its input there, then calls Shell, which changes into that folder, so the program finds
// or creates vant.m in it. A ContactFolder owns its directory for one scope and removes it with
// all its contents at the end, so tests share nothing on disk. CardDavServer keeps its storage
// inside such a folder and therefore has to be declared after it, so that it stops before the
// folder goes.
class ContactFolder {
 public:
  ContactFolder() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable array
    // and not a string literal.
    char pattern[] = "/tmp/norvella-contacts-XXXXXX";
    // Throwing here leaves the object unconstructed, so the destructor does not run and nothing is
    // removed.
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ContactFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  // Joins the text and creates nothing: for a name such as "cards/vant.m" the subfolder must
  // already exist before a file is written to it.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct Ran {
  // -1 lies outside the exit codes 0 to 255, so it cannot be taken for a real one.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a shell command in `folder` with $NORVELLA the program and $PY the system's
// Python (the one the Debian packages of vobject and khard are installed for).
Ran Shell(const std::string& folder, const std::string& command) {
  // The output goes to a second folder, so the files out and err never appear among the files
  // under test. It is removed on return, after both have been read into the result.
  ContactFolder capture;
  // The braces put the whole command, pipelines included, under one pair of redirections, and a
  // failed cd keeps it from running at all. Standard input is empty so that no program waits for
  // an answer; a command can still redirect its own, as "import - < lossy.vcf" does. A "; " is
  // added after the command, so it must not end in a semicolon itself.
  const std::string line = "cd " + Quote(folder) + " && NORVELLA=" + Quote(Binary()) +
                           " PY=/usr/bin/python3 && { " + command + "; } >" + Quote(capture.File("out")) +
                           " 2>" + Quote(capture.File("err")) + " </dev/null";
  // std::system passes its text through a shell of its own, so the line is quoted once more to
  // reach the inner sh as a single argument.
  const int status = std::system(("sh -c " + Quote(line)).c_str());
  Ran ran;
  // For a pipeline this is the exit code of its last command. A shell ended by a signal gives -1.
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.out = ReadFile(capture.File("out"));
  ran.err = ReadFile(capture.File("err"));
  return ran;
}

// Three live cards and a deleted one, in code page 437 (Gro\xE1 is Groß).
std::string ContactCards() {
  return Record({"Anna Smith", "Acme Tools", "1 Main Street", "Springfield, IL 62704", "USA", "", "", "",
                 "Tel. work +1 217 555 0100", "Mobile +1 217 555 0199", "anna@example.com",
                 "https://example.com", "Likes tea; and cake"}) +
         Record({"Deleted"}) +
         Record({"Gro\xE1, J\x81rgen", "Prenzlauer Allee 1", "10435 Berlin", "Germany", "", "", "", "",
                 "Tel. +49 30 1234567", "jg@example.de"}) +
         Record({"Bo Berg", "", "", "", "", "", "", "", "bo@example.se"});
}

// What vobject reads from vCard text: per card FN | family | given | TEL,... | EMAIL,... | ADR.
constexpr const char* kVobjectDump = R"PY(
import sys, vobject
for card in vobject.readComponents(sys.stdin.read()):
    n = card.n.value
    tels = ",".join(t.value for t in card.contents.get("tel", []))
    emails = ",".join(e.value for e in card.contents.get("email", []))
    adrs = []
    for a in card.contents.get("adr", []):
        v = a.value
        street = v.street if isinstance(v.street, str) else "/".join(v.street)
        adrs.append("/".join([street, v.city, v.region, v.code, v.country]))
    print(" | ".join([card.fn.value, n.family, n.given, tels, emails, ",".join(adrs)]))
)PY";

TEST(ContactsE2E, ExportedVCardsAsVobjectReadsThem) {
  ContactFolder folder;
  WriteFile(folder.File("vant.m"), ContactCards());
  WriteFile(folder.File("dump.py"), kVobjectDump);
  // The town line is split by its shape: "Springfield, IL 62704" gives city, region and code,
  // while "10435 Berlin" gives code and city and leaves the region empty, hence the double slash.
  // "Groß, Jürgen" keeps its comma in FN but is divided into family and given name in N. The
  // deleted card has no line.
  const std::string expected =
      "Anna Smith | Smith | Anna | +1 217 555 0100,+1 217 555 0199 | anna@example.com | "
      "1 Main Street/Springfield/IL/62704/USA\n"
      "Groß, Jürgen | Groß | Jürgen | +49 30 1234567 | jg@example.de | Prenzlauer Allee "
      "1/Berlin//10435/Germany\n"
      "Bo Berg | Berg | Bo |  | bo@example.se | \n";
  for (const char* option : {"--vcard", "--vcard=4.0"}) {
    // The status checked below is Python's, the last in the pipeline; an export that failed would
    // show as a difference in the output.
    const Ran ran =
        Shell(folder.path(), std::string("\"$NORVELLA\" export ") + option + " | \"$PY\" dump.py");
    EXPECT_EQ(ran.status, 0) << option << ": " << ran.err;
    EXPECT_EQ(ran.out, expected) << option;
  }
  // Mistakes on the command line end with status 2, while a refused import ends with 1.
  const Ran bad = Shell(folder.path(), "\"$NORVELLA\" export --vcard=2.1");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "norvella: --vcard=2.1: the versions written are 3.0 and 4.0\n");
  // The quotes make the shell pass an empty argument, which has to be refused just like a missing
  // value.
  const Ran noFolder = Shell(folder.path(), "\"$NORVELLA\" export --vdir ''");
  EXPECT_EQ(noFolder.status, 2);
  EXPECT_EQ(noFolder.err,
            "norvella: option \"--vdir\" needs a value\nTry \"norvella --help\" for more information.\n");
}

// What vobject reads of the fields other programs look in: per card ORG | TEL,... |
// EMAIL,... | URL,... | ADR street/city/region/code/country,... | BDAY.
constexpr const char* kVobjectFields = R"PY(
import sys, vobject
for card in vobject.readComponents(sys.stdin.read()):
    def values(name):
        return ",".join(str(p.value) for p in card.contents.get(name, []))
    org = ";".join(card.org.value) if "org" in card.contents else ""
    adrs = []
    for a in card.contents.get("adr", []):
        v = a.value
        street = v.street if isinstance(v.street, str) else "/".join(v.street)
        adrs.append("/".join([street, v.city, v.region, v.code, v.country]))
    print(" | ".join([org, values("tel"), values("email"), values("url"), ",".join(adrs), values("bday")]))
)PY";

// Cards in the shapes users type, exported as vCard: every phone, e-mail and web address
// and every organisation lands in TEL, EMAIL, URL and ORG as vobject reads them, one odd
// line leaves the others where they are, and no town is read as a street.
TEST(ContactsE2E, LineShapesLandWhereReadersLook) {
  struct Case {
    std::string record;
    std::string read;
  };
  // Exactly 48 characters, a full card line with no padding after it. The "e/x" on the next line
  // then continues it, and the two must come out as one address ending in "/line/x".
  const std::string url = "https://example.com/a/long/path/that/fills/a/lin";
  // Each expected line lists ORG, TEL, EMAIL, URL, ADR and BDAY. For Cy, "Berlin" has no postal
  // code beside it, and the city stays empty instead of the town joining the street. For Di, the
  // extension stays with its number, the label "Phone:" is dropped, and "Call after 5" is not
  // taken for a phone. For Ed, a birthday without a year becomes "--05-12".
  const Case cases[] = {
      {Record({"Anna", "ACME Inc."}), "ACME Inc. |  |  |  |  | "},
      {Record({"Bo", "1 Main St", "Albaney, New York 12345"}),
       " |  |  |  | 1 Main St/Albaney/New York/12345/ | "},
      {Record({"Cy", "Hauptstr. 5", "Berlin", "Germany"}), " |  |  |  | Hauptstr. 5//// | "},
      {Record({"Di", "", "", "", "", "", "", "", "+1-418-656-9254;ext=102", "Call after 5", "di@mail",
               "Phone: 0170 1234567", url, "e/x"}),
       " | +1-418-656-9254;ext=102,0170 1234567 | di@mail | " + std::string(url) + "e/x |  | "},
      {Record({"Ed", "", "", "", "", "", "", "", "Dvo?ak says hi", "ed@example.org", "Birthday 12 May"}),
       " |  | ed@example.org |  |  | --05-12"},
  };
  ContactFolder folder;
  std::string cards, expected;
  // Records and expected lines are joined in the same order, since the script prints one line per
  // card in the order it reads them.
  for (const Case& c : cases) {
    cards += c.record;
    expected += c.read + "\n";
  }
  WriteFile(folder.File("vant.m"), cards);
  WriteFile(folder.File("fields.py"), kVobjectFields);
  for (const char* option : {"--vcard", "--vcard=4.0"}) {
    const Ran ran =
        Shell(folder.path(), std::string("\"$NORVELLA\" export ") + option + " | \"$PY\" fields.py");
    EXPECT_EQ(ran.status, 0) << option << ": " << ran.err;
    EXPECT_EQ(ran.out, expected) << option;
  }
}

TEST(ContactsE2E, KhardReadsTheExportedFolder) {
  ContactFolder folder;
  WriteFile(folder.File("vant.m"), ContactCards());
  // With /bin/false as its editor, khard would fail at once instead of waiting for someone to
  // edit.
  WriteFile(folder.File("khard.conf"), "[addressbooks]\n[[cards]]\npath = " + folder.File("vdir") +
                                           "\n[general]\ndefault_action = list\neditor = /bin/false\n"
                                           "merge_editor = /bin/false\n");
  // The folder vdir does not exist yet; the export creates it. Three of the four records are
  // written, as the deleted one is skipped.
  const Ran exported = Shell(folder.path(), "\"$NORVELLA\" export --vdir vdir");
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "3 cards in vdir: 3 written, 0 unchanged, 0 removed\n");

  const Ran list = Shell(folder.path(), "khard -c khard.conf list");
  EXPECT_EQ(list.status, 0) << list.err;
  // khard names a contact by its N, given name first.
  for (const char* name : {"Anna Smith", "Jürgen Groß", "Bo Berg", "anna@example.com"}) {
    EXPECT_NE(list.out.find(name), std::string::npos) << name << " in\n" << list.out;
  }
  const Ran emails = Shell(folder.path(), "khard -c khard.conf email --parsable | sort");
  EXPECT_EQ(emails.status, 0) << emails.err;
  EXPECT_NE(emails.out.find("anna@example.com\tAnna Smith\t"), std::string::npos) << emails.out;
  EXPECT_NE(emails.out.find("bo@example.se\tBo Berg\t"), std::string::npos) << emails.out;
  EXPECT_NE(emails.out.find("jg@example.de\tJürgen Groß\t"), std::string::npos) << emails.out;

  // Exported again after one card changed below line 1: one file written.
  std::string cards = ContactCards();
  cards.replace(3 * 768 + 9 * 48, 13, "bo@example.no");
  WriteFile(folder.File("vant.m"), cards);
  const Ran again = Shell(folder.path(), "\"$NORVELLA\" export --vdir vdir");
  EXPECT_EQ(again.out, "3 cards in vdir: 1 written, 2 unchanged, 0 removed\n") << again.err;
}

// A kept vCard's line that no reader takes (a name with a "/" or "_") is left out of
// every export and every file a sync writes, and named once on standard error however
// many cards held it: vobject reads the exported stream whole, khard the folder.
TEST(ContactsE2E, AKeptLineNoReaderTakesIsLeftOutAndNamedOnce) {
  ContactFolder folder;
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%s\r\nN:%s;;;;\r\nTEL:+1 555 0100\r\n"
      "X-messaging/twitter-All:kdecommunity\r\nX-GOOGLE_TALK:a@example.com\r\n"
      "NOTE:kept\r\nEND:VCARD\r\n";
  std::string text;
  for (const char* name : {"Anna", "Bo"}) {
    char one[512];
    std::snprintf(one, sizeof one, card.c_str(), name, name);
    text += one;
  }
  WriteFile(folder.File("odd.vcf"), text);
  ASSERT_EQ(Shell(folder.path(), "\"$NORVELLA\" import odd.vcf").status, 0);
  WriteFile(folder.File("read.py"),
            "import sys, vobject\n"
            "cards = list(vobject.readComponents(sys.stdin.read()))\n"
            "print(len(cards), ' '.join(sorted(c.fn.value + ':' + c.note.value for c in cards)))\n");
  const auto namedOnce = [](const std::string& err) {
    for (const char* name : {"left out: X-messaging/twitter-All", "left out: X-GOOGLE_TALK"}) {
      const size_t at = err.find(name);
      EXPECT_TRUE(at != std::string::npos && err.find(name, at + 1) == std::string::npos) << err;
    }
  };
  for (const char* option : {"--vcard", "--vcard=4.0"}) {
    SCOPED_TRACE(option);
    const Ran exported = Shell(folder.path(), std::string("\"$NORVELLA\" export ") + option + " >out.vcf");
    EXPECT_EQ(exported.status, 0) << exported.err;
    namedOnce(exported.err);
    const std::string out = ReadFile(folder.File("out.vcf"));
    EXPECT_EQ(out.find("twitter"), std::string::npos);
    EXPECT_EQ(out.find("GOOGLE_TALK"), std::string::npos);
    const Ran read = Shell(folder.path(), "\"$PY\" read.py <out.vcf");
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "2 Anna:kept Bo:kept\n");
  }
  std::filesystem::create_directory(folder.File("vdir"));
  const Ran synced = Shell(folder.path(), "\"$NORVELLA\" sync vdir");
  EXPECT_EQ(synced.status, 0) << synced.err;
  namedOnce(synced.err);
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("vdir")))
    EXPECT_EQ(ReadFile(entry.path().string()).find("twitter"), std::string::npos) << entry.path();
  WriteFile(folder.File("khard.conf"), "[addressbooks]\n[[cards]]\npath = " + folder.File("vdir") +
                                           "\n[general]\ndefault_action = list\neditor = /bin/false\n"
                                           "merge_editor = /bin/false\n");
  const Ran list = Shell(folder.path(), "khard -c khard.conf list --parsable");
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.err, "");
  EXPECT_NE(list.out.find("Anna"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Bo"), std::string::npos) << list.out;
  // The store still keeps the lines as they came; a second run writes nothing and says nothing.
  const Ran again = Shell(folder.path(), "\"$NORVELLA\" sync vdir");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("files 0 written, 0 added, 0 removed"), std::string::npos) << again.out;
  EXPECT_EQ(again.err, "");
}

TEST(ContactsE2E, ImportsWhatKhardAndVobjectWrote) {
  ContactFolder folder;
  WriteFile(folder.File("khard.conf"), "[addressbooks]\n[[book]]\npath = " + folder.File("book") +
                                           "\n[general]\ndefault_action = list\neditor = /bin/false\n"
                                           "merge_editor = /bin/false\n");
  std::filesystem::create_directory(folder.File("book"));
  WriteFile(
      folder.File("new.yaml"),
      "First name: Łukasz\nLast name: Wałęsa\nOrganisation: Acme Tools\nPhone:\n    cell: +48 600 100 200\n"
      "Email:\n    work: lukasz@example.pl\nAddress:\n    home:\n        Street: ul. Prosta 1\n"
      "        Code: 00-950\n        City: Warszawa\n        Country: Poland\nNote: likes tea\n");
  const Ran khard = Shell(folder.path(), "khard -c khard.conf new -a book -i new.yaml --vcard-version 4.0");
  ASSERT_EQ(khard.status, 0) << khard.err;
  const Ran vobject = Shell(folder.path(), R"("$PY" -c '
import vobject
c = vobject.vCard()
c.add("fn").value = "Zoë Müller"
c.add("n").value = vobject.vcard.Name(family="Müller", given="Zoë")
t = c.add("tel"); t.value = "+41 44 123 45 67"; t.type_param = "WORK"
c.add("email").value = "zoe@example.ch"
a = c.add("adr"); a.value = vobject.vcard.Address(street="Bahnhofstrasse 1", city="Zürich", code="8001", country="Switzerland")
c.add("note").value = "Line one\nLine, two; three"
open("book/zoe.vcf", "w").write(c.serialize())
')");
  ASSERT_EQ(vobject.status, 0) << vobject.err;

  const Ran imported = Shell(folder.path(), "\"$NORVELLA\" import book");
  EXPECT_EQ(imported.status, 0) << imported.err;
  // Letters replaced by their nearest are no lost text, and are counted apart.
  EXPECT_NE(
      imported.out.find("2 cards imported: 0 into freed records, 2 added at the end; 1 card had letters "
                        "replaced by their nearest (Ł → L, ł → l, ę → e)\n"),
      std::string::npos)
      << imported.out;
  EXPECT_NE(
      imported.err.find(": card 1, Łukasz Wałęsa: replaced \"Ł\" by \"L\", \"ł\" by \"l\", \"ę\" by \"e\"\n"),
      std::string::npos)
      << imported.err;
  const Ran csv = Shell(folder.path(), "\"$NORVELLA\" export | sort");
  const std::string zoe =
      "Zoë Müller,Bahnhofstrasse 1,8001 Zürich,Switzerland,,,,,Tel. work +41 44 123 45 "
      "67,zoe@example.ch,Line one,"
      "\"Line, two; three\",,,,";
  const std::string lukasz =
      "Lukasz Walesa,Acme Tools,ul. Prosta 1,00-950 Warszawa,Poland,,,,Mobile +48 600 100 "
      "200,lukasz@example.pl,"
      "likes tea,,,,,";
  EXPECT_NE(csv.out.find(lukasz), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(zoe), std::string::npos) << csv.out;
}

TEST(ContactsE2E, ImportMessagesStrictAndMalformed) {
  ContactFolder folder;
  const std::string longNote(60, 'n');
  WriteFile(folder.File("lossy.vcf"),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ji\xC5\x99\xC3\xAD \x1B[31mNov\xC3\xA1k\r\nNOTE:" + longNote +
                "\\n2\\n3\\n4\\n5\\n6\\n7\\n8\r\nEND:VCARD\r\n");
  WriteFile(folder.File("broken.txt"),
            "BEGIN:VCARD\nVERSION:3.0\nFN:Fine\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nN;CHARSET=NONE:x\nEND:"
            "VCARD\n");
  struct Case {
    std::string command;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"\"$NORVELLA\" import --strict lossy.vcf", 1, "",
       "norvella: lossy.vcf: card 1, Jiří \\x1B[31mNovák: left out of the BACK, which was full: \"8\"; "
       "replaced "
       "\"ř\" by \"r\", U+001B by \"?\"\n"
       "norvella: nothing was imported: with --strict, no card may lose text (1 card would)\n"},
      {"\"$NORVELLA\" import broken.txt", 1, "",
       "norvella: broken.txt: card 2 (line 7), property N: the text is not in the charset \"NONE\", or it is "
       "unknown\nnorvella: nothing was imported\n"},
      {"\"$NORVELLA\" import - < lossy.vcf", 0,
       "1 card imported: 0 into freed records, 1 added at the end; 1 card lost text (listed above); 1 card "
       "had letters replaced by their nearest (ř → r)\n",
       "norvella: standard input: card 1, Jiří \\x1B[31mNovák: left out of the BACK, which was full: \"8\"; "
       "replaced \"ř\" by \"r\", U+001B by \"?\"\n"},
  };
  for (const Case& c : cases) {
    const Ran ran = Shell(folder.path(), c.command);
    EXPECT_EQ(ran.status, c.status) << c.command;
    EXPECT_EQ(ran.out, c.out) << c.command;
    EXPECT_EQ(ran.err, c.err) << c.command;
    if (c.status != 0) {
      EXPECT_FALSE(std::filesystem::exists(folder.File("vant.m"))) << c.command;
    }
  }
  const Ran csv = Shell(folder.path(), "\"$NORVELLA\" export");
  EXPECT_NE(csv.out.find("1,Jir\xC3\xAD ?[31mNov\xC3\xA1k,,,,,,,," + std::string(48, 'n') +
                         ",nnnnnnnnnnnn,2,3,4,5,6,7\r\n"),
            std::string::npos)
      << csv.out;
}

// Radicale as a child of the test, on its own port and storage folder, without logins;
// "--config" with no file keeps it from reading the system's configuration.
class CardDavServer {
 public:
  // The host text is built before the fork, so the child has nothing to do but start the server.
  // If that fails, it leaves through _exit and never runs the test's own cleanup.
  explicit CardDavServer(const std::string& storage) : port_(FreePort()) {
    const std::string hosts = "127.0.0.1:" + std::to_string(port_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("radicale", "radicale", "--server-hosts", hosts.c_str(), "--storage-filesystem-folder",
               storage.c_str(), "--auth-type", "none", "--config", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Waits up to 200 * 50 ms = 10 seconds for the port to answer. Running out of time is not an
    // error here, so callers must check up().
    for (int k = 0; k < 200 && !Accepts(port_); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~CardDavServer() {
    // A failed fork leaves pid_ at -1, and kill with -1 would signal every process the user may
    // signal. Waiting for the child ensures that it has stopped writing before its storage folder
    // is removed.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }
  bool up() const { return Accepts(port_); }

 private:
  int port_;
  pid_t pid_ = -1;
};

TEST(ContactsE2E, RoundTripThroughACardDavServer) {
  ContactFolder folder;
  // The card file, the download and the second import each get their own folder, so nothing can
  // reach copy except by way of the server.
  std::filesystem::create_directories(folder.File("cards/local"));
  std::filesystem::create_directories(folder.File("back"));
  std::filesystem::create_directories(folder.File("copy"));
  WriteFile(folder.File("cards/vant.m"), ContactCards());
  // Declared after folder and so destroyed before it, even when an ASSERT leaves the test early.
  CardDavServer server(folder.File("server"));
  ASSERT_TRUE(server.up()) << "radicale did not start";

  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  // Two pairs use the same server: "out" takes its collections from the local side and uploads
  // them, "in" takes them from the server and downloads them to back. Neither shares a local
  // folder with the other.
  WriteFile(folder.File("vdirsyncer.conf"),
            "[general]\nstatus_path = \"" + folder.File("status") +
                "/\"\n\n"
                "[pair out]\na = \"out_local\"\nb = \"out_server\"\ncollections = [\"from a\"]\n\n"
                "[storage out_local]\ntype = \"filesystem\"\npath = \"" +
                folder.File("cards/local") +
                "/\"\nfileext = \".vcf\"\n\n"
                "[storage out_server]\ntype = \"carddav\"\nurl = \"" +
                url +
                "\"\nusername = \"norvella\"\npassword = \"unused\"\n\n"
                "[pair in]\na = \"in_local\"\nb = \"in_server\"\ncollections = [\"from b\"]\n\n"
                "[storage in_local]\ntype = \"filesystem\"\npath = \"" +
                folder.File("back") +
                "/\"\nfileext = \".vcf\"\n\n"
                "[storage in_server]\ntype = \"carddav\"\nurl = \"" +
                url + "\"\nusername = \"norvella\"\npassword = \"unused\"\n");
  const std::string vdirsyncer = "vdirsyncer -c " + Quote(folder.File("vdirsyncer.conf"));

  // The last part of the path, contacts, becomes the collection's name, which is why the download
  // later appears as back/contacts.
  const Ran exported = Shell(folder.File("cards"), "\"$NORVELLA\" export --vdir local/contacts");
  ASSERT_EQ(exported.status, 0) << exported.err;
  // yes answers the questions that discover asks before it creates a collection. It feeds discover
  // alone; sync runs only if that succeeded.
  const Ran up = Shell(folder.path(), "yes | " + vdirsyncer + " discover out && " + vdirsyncer + " sync out");
  ASSERT_EQ(up.status, 0) << up.out << up.err;
  const Ran down = Shell(folder.path(), "yes | " + vdirsyncer + " discover in && " + vdirsyncer + " sync in");
  ASSERT_EQ(down.status, 0) << down.out << down.err;

  const Ran imported = Shell(folder.File("copy"), "\"$NORVELLA\" import ../back/contacts");
  ASSERT_EQ(imported.status, 0) << imported.err;
  // The full summary is compared, so a note about lost text would fail the test as well.
  EXPECT_EQ(imported.out, "3 cards imported: 0 into freed records, 3 added at the end\n");
  // The files are named by the cards' random UIDs, so they come back in any order.
  auto records = [](const std::string& bytes) {
    // A multiset ignores the order but still counts equal records, so a card that came back twice
    // would be noticed.
    std::multiset<std::string> each;
    for (size_t at = 0; at + 768 <= bytes.size(); at += 768) each.insert(bytes.substr(at, 768));
    return each;
  };
  const std::string cards = ContactCards();
  // Leaves out bytes 768 to 1535, the deleted record. The other three must return byte for byte,
  // with their labels, line positions and code page 437 letters.
  EXPECT_EQ(records(ReadFile(folder.File("copy/vant.m"))),
            records(cards.substr(0, 768) + cards.substr(2 * 768)));
}

}  // namespace
}  // namespace norvella::e2e
