// Print runs into a PDF that cannot be written: the run ends with a Failure naming the
// file, an earlier PDF of that name stays as it was and no temporary file is left.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "base/Failure.h"
#include "printers/pdf/PdfPort.h"
#include "printers/pdf/PdfTestSupport.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using namespace testing;

std::vector<std::string> Cards(int count) {
  std::vector<std::string> cards;
  for (int k = 1; k <= count; ++k)
    cards.push_back(CardOf({"Card " + std::to_string(k), "Line 2 of the card"}));
  return cards;
}

const std::string kEarlierRun = LabelStream('1', Cards(1));
const std::string kNewRun = DirectoryStream("06-14-1991", Cards(40));

// A run whose PDF is written in several blocks, not only at its end.
const std::string kLongRun = DirectoryStream("06-14-1991", Cards(3000));

// The message of the Failure a directory run on `pdf` ends with, "" when it does not fail.
std::string FailureOfRun(const std::string& pdf, const std::string& run = kNewRun) {
  try {
    PrintToPdf(pdf, PrintKind::Directory, run);
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

// The same, run as the unprivileged user "nobody" in a child process when we are root,
// since root may write into any folder.
std::string FailureOfRunAsNobody(const std::string& pdf) {
  if (::geteuid() != 0) return FailureOfRun(pdf);
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::string message = "could not become nobody";
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) message = FailureOfRun(pdf);
    ssize_t ignored = ::write(fds[1], message.data(), message.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string message;
  char buffer[512];
  ssize_t got;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<size_t>(got));
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  return message;
}

class PdfPortFailure : public ::testing::Test {
 protected:
  // An earlier PDF in `folder`, made by a run that succeeded.
  std::string MakeEarlierPdf(const std::string& folder) {
    const std::string pdf = folder + "/cards.pdf";
    PrintToPdf(pdf, PrintKind::Labels1Inch, kEarlierRun);
    earlier_ = ReadFile(pdf);
    EXPECT_EQ(InfoOf(pdf).pages, 2);
    return pdf;
  }
  void ExpectEarlierPdfKept(const std::string& pdf) {
    EXPECT_EQ(ReadFile(pdf), earlier_) << "the earlier PDF changed";
  }
  // The folder's entries, one a line.
  static std::string Entries(const std::string& folder) {
    return RunCommand("ls -A '" + folder + "'").output;
  }

  std::string earlier_;
};

TEST_F(PdfPortFailure, MissingFolder) {
  TempFolder folder;
  const std::string pdf = folder.File("no-such-folder/cards.pdf");
  EXPECT_EQ(FailureOfRun(pdf), pdf + ": No such file or directory");
}

TEST_F(PdfPortFailure, FolderNotWritable) {
  TempFolder folder;
  const std::string pdf = MakeEarlierPdf(folder.path());
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
  const std::string message = FailureOfRunAsNobody(pdf);
  ::chmod(folder.path().c_str(), 0700);
  EXPECT_EQ(message, pdf + ": Permission denied");
  ExpectEarlierPdfKept(pdf);
  EXPECT_EQ(Entries(folder.path()), "cards.pdf\n");
}

// The file size limit makes a write fail half way through the PDF (EFBIG): in the last
// write of a short run, in a block written while a long run is still being drawn.
TEST_F(PdfPortFailure, WriteFailsHalfWay) {
  struct Case {
    const char* name;
    const std::string& run;
    rlim_t limit;
  };
  const Case cases[] = {{"short run", kNewRun, 4096}, {"long run, an early block", kLongRun, 100 * 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string pdf = MakeEarlierPdf(folder.path());
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = c.limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string message = FailureOfRun(pdf, c.run);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, pdf + ": File too large");
    ExpectEarlierPdfKept(pdf);
    EXPECT_EQ(Entries(folder.path()), "cards.pdf\n");
  }
}

// A small memory file system mounted on a folder for one test.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& folder) : folder_(folder) {
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted_) error_ = errno;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount(folder_.c_str());
  }
  bool mounted() const { return mounted_; }
  int error() const { return error_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  int error_ = 0;
};

// A real full disk, where the machine lets us mount a small file system.
TEST_F(PdfPortFailure, DiskFull) {
  TempFolder folder;
  SmallFileSystem disk(folder.path());
  if (!disk.mounted())
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(disk.error());
  const std::string pdf = MakeEarlierPdf(folder.path());
  // Leave less room than the new run's PDF needs.
  const std::string filler = folder.File("filler");
  WriteFile(filler, std::string(64 * 1024 - ReadFile(pdf).size() - 8 * 1024, 'x'));
  const std::string message = FailureOfRun(pdf);
  ExpectEarlierPdfKept(pdf);
  EXPECT_EQ(Entries(folder.path()), "cards.pdf\nfiller\n");
  std::remove(filler.c_str());
  EXPECT_EQ(message, pdf + ": No space left on device");
  EXPECT_EQ(FailureOfRun(pdf), "") << "with room again the run succeeds";
  EXPECT_EQ(InfoOf(pdf).pages, 6);
}

// Without the print font (fontconfig finding no fonts at all) a run fails naming the file
// and the font, rather than printing boxes. Fontconfig reads its configuration once per
// process, so this runs in a fresh one.
TEST_F(PdfPortFailure, NoPrintFont) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string message;
        bool leftOver = true;
        {
          TempFolder folder;
          WriteFile(folder.File("fonts.conf"), "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" +
                                                   folder.File("cache") + "</cachedir></fontconfig>\n");
          ::setenv("FONTCONFIG_FILE", folder.File("fonts.conf").c_str(), 1);
          message = FailureOfRun(folder.File("cards.pdf"));
          leftOver = Entries(folder.path()).find("cards.pdf") != std::string::npos;
        }
        std::fprintf(stderr, "[%s] left over: %s\n", message.c_str(), leftOver ? "yes" : "no");
        std::fflush(stderr);
        ::_exit(3);
      },
      ::testing::ExitedWithCode(3),
      "cards.pdf: the font DejaVu Sans Mono has no glyph for .*\\] left over: no");
}

}  // namespace
}  // namespace norvella
