// A print server that takes the connection and never answers: the job is given up
// after its patience, the ending signal ends the wait within about a second, and the
// wait hook runs on every pass, its throw stopping the submission's child, which has
// none of the parent's signal handlers.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <set>
#include <thread>

#include "base/Ending.h"
#include "base/Failure.h"
#include "printers/cups/CupsJob.h"
#include "printers/pdf/PdfTestSupport.h"
#include "support/PrivateCups.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using namespace testing;
using Clock = std::chrono::steady_clock;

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

// The children this thread has now.
std::set<std::string> Children() {
  std::set<std::string> children;
  std::ifstream in("/proc/self/task/" + std::to_string(::gettid()) + "/children");
  for (std::string pid; in >> pid;) children.insert(pid);
  return children;
}

// A line of a process's /proc status ("SigCgt:\t..."), its value.
std::string StatusLine(const std::string& pid, const std::string& name) {
  std::ifstream in("/proc/" + pid + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + ":\t", 0) == 0) return line.substr(name.size() + 2);
  }
  return "(none)";
}

void Caught(int) {}

TEST_F(SilentServerCase, TheWaitHookRunsAndItsThrowStopsTheChild) {
  struct GivenUp {};
  // Handlers and a blocked signal of the parent's, as the terminal face leaves them.
  struct sigaction caught {
  }, oldStop{}, oldUser{};
  caught.sa_handler = Caught;
  ::sigaction(SIGTSTP, &caught, &oldStop);
  ::sigaction(SIGUSR1, &caught, &oldUser);
  sigset_t blocked, oldMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &oldMask);
  const std::set<std::string> before = Children();
  int passes = 0;
  std::string childCaught, childBlocked;
  try {
    SubmitPdfJob({"desk", "NORVELLA directory", "iso_a4_210x297mm", 60}, pdf, [&] {
      if (++passes < 3) return;
      for (const std::string& child : Children()) {
        if (before.count(child) != 0) continue;
        childCaught = StatusLine(child, "SigCgt");
        childBlocked = StatusLine(child, "SigBlk");
      }
      throw GivenUp{};
    });
    ADD_FAILURE() << "the job was taken";
  } catch (const GivenUp&) {
  } catch (const Failure& failure) {
    ADD_FAILURE() << failure.what();
  }
  ::sigaction(SIGTSTP, &oldStop, nullptr);
  ::sigaction(SIGUSR1, &oldUser, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  EXPECT_EQ(passes, 3);
  ASSERT_FALSE(childCaught.empty()) << "no child seen";
  // Signals 32 and 33 are the C library's own, out of a program's reach.
  const uint64_t glibcOwn = (uint64_t{1} << 31) | (uint64_t{1} << 32);
  EXPECT_EQ(std::stoull(childCaught, nullptr, 16) & ~glibcOwn, 0u) << childCaught;
  EXPECT_EQ(childBlocked, "0000000000000000");
  EXPECT_EQ(Children(), before) << "the child is still there";
}

}  // namespace
}  // namespace norvella
