#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <vector>

#include "base/Ending.h"
#include "base/Failure.h"
#include "base/VisibleText.h"
#include "printers/Printer.h"
#include "support/HeadlessFace.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

TEST(PrinterStream, LineEndsAndTheWidthRule) {
  CapturePort port;
  PrinterStream stream(port);
  stream.SetWidth(5);
  stream.BeginRun(PrintKind::Directory);
  // The G of ESC G is printable and counts; 27 and 14 do not.
  stream.Write(std::string("\x1bG\x0e"
                           "abc"),
               false);
  stream.Write("d", false);        // the fifth printable character: a line end follows
  stream.Write("exy\b\bz", true);  // Backspace takes one off the count each
  stream.Write(std::string("\x0f"
                           "1234\r12345"),
               false);  // 13 starts the count again
  stream.EndRun();
  EXPECT_EQ(port.runs.at(0).bytes,
            "\x1bG\x0e" + std::string("abcd\r\n") + "exy\b\bz\r\n" + "\x0f" + "1234\r12345\r\n");
}

TEST(PrinterStream, WidthOf132KeepsADirectoryLineWhole) {
  CapturePort port;
  PrinterStream stream(port);
  stream.SetWidth(132);
  stream.BeginRun(PrintKind::Directory);
  stream.Write(std::string(96, 'x'), true);
  stream.EndRun();
  EXPECT_EQ(port.runs.at(0).bytes, std::string(96, 'x') + "\r\n");
}

// A port that keeps the size of every block it is handed.
class BlockPort : public CapturePort {
 public:
  void Send(std::string_view bytes) override {
    sizes.push_back(bytes.size());
    CapturePort::Send(bytes);
  }
  std::vector<size_t> sizes;
};

TEST(PrinterStream, ARunLongerThanOneBlockGoesOutInWholeBlocks) {
  BlockPort port;
  PrinterStream stream(port);
  stream.SetWidth(132);
  stream.BeginRun(PrintKind::Directory);
  // Lines of every length up to 140, so that the width rule breaks some of them, with
  // control bytes at the start of a few.
  std::string expected;
  int lines = 0;
  while (expected.size() < 3 * PrinterStream::kBlockSize + 1000) {
    const int length = lines % 141;
    std::string text(static_cast<size_t>(length), static_cast<char>('a' + lines % 26));
    if (lines % 7 == 0) text.insert(text.begin(), '\x0f');
    stream.Write(text, true);
    if (length >= 132) text.insert(text.size() - (length - 132), "\r\n");
    expected += text + "\r\n";
    ++lines;
  }
  EXPECT_EQ(port.sizes.size(), 3u);  // whole blocks only, none line by line
  stream.EndRun();
  EXPECT_TRUE(port.runs.at(0).bytes == expected);
  ASSERT_EQ(port.sizes.size(), 4u);
  for (size_t k = 0; k + 1 < port.sizes.size(); ++k) {
    EXPECT_GE(port.sizes[k], PrinterStream::kBlockSize);
    EXPECT_LT(port.sizes[k], PrinterStream::kBlockSize + 200);
  }
}

void PrintRun(PrinterPort& port, std::string_view bytes) {
  port.BeginRun(PrintKind::Directory);
  port.Send(bytes);
  port.EndRun();
}

TEST(PrinterPorts, FileIsAppendedToRunAfterRun) {
  TempFolder folder;
  auto port = MakePrinterPort(folder.File("out.prn"));
  PrintRun(*port, "one\r\n");
  PrintRun(*port, "two\x0c");
  EXPECT_EQ(ReadFile(folder.File("out.prn")), "one\r\ntwo\x0c");
}

TEST(PrinterPorts, CommandReceivesEachRunOnItsInput) {
  TempFolder folder;
  auto port = MakePrinterPort("|cat >> '" + folder.File("piped") + "'");
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  PrintRun(*port, bytes);
  PrintRun(*port, "again");
  EXPECT_EQ(ReadFile(folder.File("piped")), bytes + "again");
}

TEST(PrinterPorts, FailuresNameTheDestination) {
  TempFolder folder;
  struct Case {
    std::string setting;
    std::string message;
  };
  WriteFile(folder.File("said"), "\x1b]0;owned\x07\x1b[2Jbad\n");
  const Case cases[] = {
      {"|exit 3", "printer command \"exit 3\": exit status 3"},
      {"|no-such-printer-command-here",
       "printer command \"no-such-printer-command-here\": exit status 127: "
       "sh: 1: no-such-printer-command-here: not found"},
      {"|kill -9 $$", "printer command \"kill -9 $$\": killed by signal 9"},
      {folder.File("missing/out.prn"), folder.File("missing/out.prn") + ": No such file or directory"},
      // What the command says on its error output ends the message: its last lines, with
      // control characters made visible, and only the end of a flood of it.
      {"|echo 'lp: The printer or class does not exist.' >&2; exit 1",
       "printer command \"echo 'lp: The printer or class does not exist.' >&2; exit 1\": exit status 1: "
       "lp: The printer or class does not exist."},
      {"|(echo one; echo; echo two; echo three; echo '  four  '; echo ' ') >&2; exit 2",
       "printer command \"(echo one; echo; echo two; echo three; echo '  four  '; echo ' ') >&2; exit 2\": "
       "exit status 2: two; three;   four"},
      {"|cat " + folder.File("said") + " >&2; exit 1",  // a title change and a screen clear
       "printer command \"cat " + folder.File("said") +
           " >&2; exit 1\": exit status 1: " + "\\x1B]0;owned\\x07\\x1B[2Jbad"},
      {"|yes 'no paper' | head -n 300000 >&2; echo last >&2; exit 5",
       "printer command \"yes 'no paper' | head -n 300000 >&2; echo last >&2; exit 5\": exit status 5: "
       "no paper; no paper; last"},
      {"|exit 1 \x1b[2J", "printer command \"exit 1 \\x1B[2J\": exit status 1"},
  };
  for (const Case& c : cases) {
    auto port = MakePrinterPort(c.setting);
    try {
      PrintRun(*port, std::string(200000, 'x'));  // more than a pipe holds
      ADD_FAILURE() << c.setting << " did not fail";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.what(), c.message);
    }
  }
}

// A "|" with no command would start a shell that ends at once: the setting is refused
// before any run, by name.
TEST(PrinterPorts, APipeWithoutACommandIsRefused) {
  for (const char* setting : {"|", "| \t "}) {
    try {
      MakePrinterPort(setting);
      ADD_FAILURE() << '"' << setting << "\" was taken";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.what(), "NORVELLA_PRINTER=\"" + VisibleText(setting) +
                                    "\" names no printer command after the \"|\" (for example \"|lp\")");
    }
  }
}

// The port's waits: every pass runs the wait hook (where the console serves the tick),
// and an ending signal noted meanwhile ends the wait with Terminated.
class PortWaits : public ::testing::Test {
 protected:
  void TearDown() override { ForgetEndingSignal(); }

  // Counts the passes; notes SIGTERM at pass `endAt` when it is given.
  void Watch(PrinterPort& port, int endAt = 0) {
    port.SetWaitHook([this, endAt] {
      if (++passes == endAt) NoteEndingSignal(SIGTERM);
    });
  }
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  int passes = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  TempFolder folder;
};

TEST_F(PortWaits, ACommandStillRunningOrNotReadingIsWaitedForWithTheHook) {
  for (const char* command : {"|cat > /dev/null; sleep 0.6", "|sleep 0.6; cat > /dev/null"}) {
    SCOPED_TRACE(command);
    passes = 0;
    auto port = MakePrinterPort(command);
    Watch(*port);
    PrintRun(*port, std::string(300000, 'x'));  // more than a pipe holds
    EXPECT_GE(passes, 3);
    EXPECT_LE(passes, 100);  // passes are polls of up to a tenth of a second: a spin would make thousands
  }
}

TEST_F(PortWaits, AnEndingSignalEndsEveryWaitOfAPort) {
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string setting;
    bool reader;  // a reader holds the FIFO open without reading
  };
  const Case cases[] = {
      {"a command that reads the run and never ends", "|cat > /dev/null; sleep 5", false},
      {"a command that does not read", "|sleep 5", false},
      {"a FIFO without a reader", folder.File("fifo"), false},
      {"a FIFO whose reader does not read", folder.File("fifo"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetEndingSignal();
    passes = 0;
    int reader = -1;
    if (c.reader) reader = ::open(folder.File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    auto port = MakePrinterPort(c.setting);
    Watch(*port, 3);
    start = std::chrono::steady_clock::now();
    try {
      PrintRun(*port, std::string(300000, 'x'));
      ADD_FAILURE() << "the run did not end";
    } catch (const Terminated& terminated) {
      EXPECT_EQ(terminated.signal, SIGTERM);
    } catch (const Failure& failure) {
      ADD_FAILURE() << failure.what();
    }
    EXPECT_EQ(passes, 3);
    EXPECT_LT(Seconds(), 1.0);
    if (reader >= 0) ::close(reader);
  }
}

TEST_F(PortWaits, AFifoIsWaitedForUntilItsReaderComes) {
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
  auto port = MakePrinterPort(folder.File("fifo"));
  int reader = -1;
  port->SetWaitHook([&] {
    if (++passes == 3) reader = ::open(folder.File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  });
  PrintRun(*port, "run\r\n");
  ASSERT_GE(reader, 0);
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 5);
  EXPECT_STREQ(got, "run\r\n");
  ::close(reader);
}

}  // namespace
}  // namespace norvella
