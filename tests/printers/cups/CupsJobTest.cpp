// A print server that takes the connection and never answers: the job is given up
// after its patience, and the ending signal ends the wait within about a second.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "base/Ending.h"
#include "base/Failure.h"
#include "printers/cups/CupsJob.h"
#include "printers/pdf/PdfTestSupport.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using namespace testing;
using Clock = std::chrono::steady_clock;

// A socket that is listened on and never accepted: connecting works, nothing answers.
class SilentServer {
 public:
  explicit SilentServer(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0) {
      ADD_FAILURE() << "cannot listen on " << path;
    }
  }
  ~SilentServer() { ::close(fd_); }

  // Waits until a client has connected (its connection waits to be accepted); false
  // after `timeout`.
  bool WaitForClient(std::chrono::milliseconds timeout) const {
    pollfd pending{fd_, POLLIN, 0};
    const auto end = Clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      const int ready = ::poll(&pending, 1, static_cast<int>(left));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
  }

 private:
  int fd_;
};

struct SilentServerCase : ::testing::Test {
  SilentServerCase() { WriteFile(pdf, "%PDF-1.4\n%%EOF\n"); }

  TempFolder folder;
  std::string pdf = folder.File("run.pdf");
  SilentServer server{folder.File("cups.sock")};
  ScopedVariable variable{"CUPS_SERVER", folder.File("cups.sock").c_str()};
  ScopedVariable root{"CUPS_SERVERROOT", folder.path().c_str()};
};

TEST_F(SilentServerCase, IsGivenUpAfterThePatience) {
  const auto start = Clock::now();
  try {
    SubmitPdfJob({"desk", "NORVELLA directory", "iso_a4_210x297mm", 2}, pdf);
    ADD_FAILURE() << "the job was taken";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()), "CUPS queue \"desk\": no answer from the print server in 2 s");
  }
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::seconds(2));
  EXPECT_LT(waited, std::chrono::seconds(10));
}

TEST_F(SilentServerCase, TheEndingSignalEndsTheWait) {
  // The signal comes once the submission waits on the server: its connection is there.
  bool connected = false;
  std::thread signaller([&] {
    connected = server.WaitForClient(std::chrono::seconds(10));
    NoteEndingSignal(SIGTERM);
  });
  const auto start = Clock::now();
  int ended = 0;
  try {
    SubmitPdfJob({"desk", "NORVELLA directory", "iso_a4_210x297mm", 60}, pdf);
  } catch (const Terminated& terminated) {
    ended = terminated.signal;
  } catch (const Failure& failure) {
    ADD_FAILURE() << failure.what();
  }
  const auto waited = Clock::now() - start;
  signaller.join();
  ForgetEndingSignal();
  EXPECT_TRUE(connected) << "the submission never reached the server";
  EXPECT_EQ(ended, SIGTERM);
  EXPECT_LT(waited, std::chrono::seconds(3));
}

}  // namespace
}  // namespace norvella
