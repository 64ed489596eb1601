#include <gtest/gtest.h>

#include <vector>

#include "base/Failure.h"
#include "console/HeadlessFace.h"
#include "console/Printer.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::ReadFile;
using testing::TempFolder;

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
    if (lines % 7 == 0) text.insert(0, "\x0f");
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
  const Case cases[] = {
      {"|exit 3", "printer command \"exit 3\": exit status 3"},
      {"|no-such-printer-command-here", "printer command \"no-such-printer-command-here\": exit status 127"},
      {folder.File("missing/out.prn"), folder.File("missing/out.prn") + ": No such file or directory"},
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

}  // namespace
}  // namespace norvella
