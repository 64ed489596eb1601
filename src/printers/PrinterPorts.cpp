// The printer destinations of a real run: a file or device appended to, or a command
// that receives each run on its standard input. Every descriptor that can block (a
// device, a FIFO, the pipes of a command) is non-blocking: a wait is a poll of at most
// kWaitPassMs, after which WhileWaiting serves the tick and looks at the ending signal,
// so the clock goes on and a hang-up ends the run while the destination keeps us waiting.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/Ending.h"
#include "base/Failure.h"
#include "base/FileDescriptor.h"
#include "base/VisibleText.h"
#include "printers/Printer.h"
#include "storage/FolderFiles.h"

extern char** environ;

namespace norvella {

namespace {

constexpr int kWaitPassMs = 100;
// How long a command given up on has to end after SIGTERM: kStopPasses looks, kStopPassMs apart.
constexpr int kStopPasses = 20;
constexpr int kStopPassMs = 10;
// What is kept of a command's error output: its end, enough for the last few lines.
constexpr size_t kErrorKept = 4096;
constexpr size_t kErrorLinesShown = 3;
constexpr size_t kErrorShownBytes = 400;

// Polls `fds` for one pass of a wait; EINTR is a pass like any other.
void PollOnce(std::vector<struct pollfd>& fds, const std::string& name) {
  for (auto& fd : fds) fd.revents = 0;
  if (::poll(fds.data(), fds.size(), kWaitPassMs) < 0 && errno != EINTR) {
    throw Failure(SystemMessage(name, errno));
  }
}

// A file or device appended to; or, with `standardOutput`, the program's standard output,
// whatever it is, written where it stands.
class FilePort : public PrinterPort {
 public:
  explicit FilePort(std::string path, bool standardOutput = false)
      : path_(std::move(path)), name_(VisibleText(path_)), standardOutput_(standardOutput) {}
  // A FIFO without a reader yet is waited for, as a blocking open would, but with the
  // tick served; a device that is busy or off line is waited for in the writes.
  void BeginRun(PrintKind) override {
    if (standardOutput_) {
      fd_.Reset(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
      if (!fd_) throw Failure(SystemMessage(name_, errno));
      return;
    }
    for (;;) {
      fd_.Reset(
          ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644));
      if (fd_) return;
      if (errno != ENXIO && errno != EINTR) throw Failure(SystemMessage(name_, errno));
      WaitAPass({});
    }
  }
  void Send(std::string_view bytes) override {
    bool readyButRefused = false;
    while (!bytes.empty()) {
      const ssize_t done = ::write(fd_.get(), bytes.data(), bytes.size());
      if (done > 0) {
        bytes.remove_prefix(static_cast<size_t>(done));
        readyButRefused = false;
        continue;
      }
      if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        throw Failure(SystemMessage(name_, errno));
      }
      // A driver that says "ready" and still refuses would make the poll return at once:
      // then the pass is a plain sleep, so that the wait never spins.
      std::vector<struct pollfd> fds;
      if (!readyButRefused) fds.push_back({fd_.get(), POLLOUT, 0});
      readyButRefused = WaitAPass(std::move(fds));
    }
  }
  void EndRun() override {
    // Closed here rather than by the owner, so that a failure of the close is told.
    if (::close(fd_.Release()) != 0 && errno != EINTR) throw Failure(SystemMessage(name_, errno));
  }
  void AbandonRun() override { fd_.Reset(); }
  std::string RunDestination() const override { return "to " + name_; }

 private:
  // One pass; true when the descriptor polled said it was ready.
  bool WaitAPass(std::vector<struct pollfd> fds) {
    PollOnce(fds, name_);
    WhileWaiting();
    return !fds.empty() && (fds[0].revents & POLLOUT) != 0;
  }

  std::string path_;
  std::string name_;  // the path as messages show it
  bool standardOutput_;
  FileDescriptor fd_;
};

// The last lines of a command's error output, for its failure message: at most
// kErrorLinesShown non-blank lines, joined by "; ", control characters made visible.
std::string LastLines(const std::string& output) {
  std::vector<std::string_view> lines;
  std::string_view rest = output;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    if (line.find_first_not_of(" \t") != std::string_view::npos) lines.push_back(line);
  }
  if (lines.size() > kErrorLinesShown) lines.erase(lines.begin(), lines.end() - kErrorLinesShown);
  std::string joined;
  for (std::string_view line : lines) {
    if (!joined.empty()) joined += "; ";
    joined += line;
  }
  if (joined.size() > kErrorShownBytes) {
    size_t cut = joined.size() - kErrorShownBytes;
    while (cut < joined.size() && (static_cast<unsigned char>(joined[cut]) & 0xC0) == 0x80) ++cut;
    joined = "..." + joined.substr(cut);
  }
  return VisibleText(joined);
}

class CommandPort : public PrinterPort {
 public:
  explicit CommandPort(std::string command)
      : command_(std::move(command)), name_("printer command \"" + VisibleText(command_) + "\"") {
    // A command that stops reading must end the run with its status, not kill us.
    ::signal(SIGPIPE, SIG_IGN);
  }
  // Never waits: a run cut short has been given up already (AbandonRun); one left
  // half-way all the same leaves the command to see the end of its input and finish
  // on its own.
  ~CommandPort() override { CloseAll(); }

  void BeginRun(PrintKind) override {
    CloseAll();
    errorOutput_.clear();
    int input[2];
    int errors[2];
    if (::pipe2(input, O_CLOEXEC) != 0) throw Failure(SystemMessage(name_, errno));
    FileDescriptor inputRead(input[0]);
    FileDescriptor inputWrite(input[1]);
    if (::pipe2(errors, O_CLOEXEC) != 0) throw Failure(SystemMessage(name_, errno));
    FileDescriptor errorsRead(errors[0]);
    FileDescriptor errorsWrite(errors[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    // The command's output would land on our screen: it goes nowhere instead. Its error
    // output comes to us, to be shown when it fails.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    // We ignore SIGPIPE ourselves; the command gets the default back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const char* argv[] = {"sh", "-c", command_.c_str(), nullptr};
    const int err = posix_spawn(&pid_, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    inputRead.Reset();  // the command's ends of the pipes are the command's alone
    errorsWrite.Reset();
    if (err != 0) {
      pid_ = -1;
      throw Failure(SystemMessage(name_, err));
    }
    input_ = std::move(inputWrite);
    errors_ = std::move(errorsRead);
    ::fcntl(input_.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(errors_.get(), F_SETFL, O_NONBLOCK);
    // Becomes readable when the command ends; without it, waits look at it every pass.
#ifdef SYS_pidfd_open
    processFd_.Reset(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    if (processFd_) ::fcntl(processFd_.get(), F_SETFD, FD_CLOEXEC);
#endif
  }

  void Send(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t done = ::write(input_.get(), bytes.data(), bytes.size());
      if (done > 0) {
        bytes.remove_prefix(static_cast<size_t>(done));
      } else if (done < 0 && errno == EPIPE) {
        // The command stopped reading: its exit status says more than EPIPE does.
        Finish();
        throw Failure(SystemMessage(name_, EPIPE));
      } else if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        const int error = errno;
        CloseAll();
        throw Failure(SystemMessage(name_, error));
      } else {
        WaitAPass(true);
      }
    }
  }

  void EndRun() override {
    Finish();
  }
  std::string RunDestination() const override {
    return "to the " + name_;
  }

  // A run given up is not to print: the command is asked to end (a spooler drops what
  // it was given), and made to if it has not within a moment.
  void AbandonRun() override {
    input_.Reset();
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      bool ended = false;
      for (int pass = 0; pass < kStopPasses && !ended; ++pass) {
        ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (!ended) ::poll(nullptr, 0, kStopPassMs);
      }
      if (!ended) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
      }
      pid_ = -1;
    }
    CloseAll();
  }

 private:
  // One pass of a wait for room in the command's input (`writing`) or for its end, its
  // error output read meanwhile so that it never blocks on it.
  void WaitAPass(bool writing) {
    std::vector<struct pollfd> fds;
    if (writing) fds.push_back({input_.get(), POLLOUT, 0});
    if (errors_) fds.push_back({errors_.get(), POLLIN, 0});
    if (!writing && processFd_) fds.push_back({processFd_.get(), POLLIN, 0});
    PollOnce(fds, name_);
    ReadErrors();
    WhileWaiting();
  }

  // Takes what the command has written on its error output, keeping the end of it.
  void ReadErrors() {
    char buffer[4096];
    while (errors_) {
      const ssize_t n = ::read(errors_.get(), buffer, sizeof buffer);
      if (n > 0) {
        errorOutput_.append(buffer, static_cast<size_t>(n));
        if (errorOutput_.size() > kErrorKept) errorOutput_.erase(0, errorOutput_.size() - kErrorKept);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
          errors_.Reset();  // the end of it: only the command's end is left to wait for
        }
        return;
      }
    }
  }

  // Ends the input, waits for the command (serving the tick), and fails with its status
  // and the last lines of its error output when it did not succeed.
  void Finish() {
    input_.Reset();
    if (pid_ <= 0) return;
    int status = 0;
    for (;;) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (done < 0 && errno != EINTR) {
        const int error = errno;
        pid_ = -1;
        CloseAll();
        throw Failure(SystemMessage(name_, error));
      }
      WaitAPass(false);
    }
    pid_ = -1;
    ReadErrors();  // what it wrote just before it ended
    CloseAll();
    std::string failure;
    if (WIFSIGNALED(status)) {
      failure = name_ + ": killed by signal " + std::to_string(WTERMSIG(status));
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      failure = name_ + ": exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (failure.empty()) return;
    const std::string said = LastLines(errorOutput_);
    throw Failure(said.empty() ? failure : failure + ": " + said);
  }

  void CloseAll() {
    input_.Reset();
    errors_.Reset();
    processFd_.Reset();
    if (pid_ > 0) ::waitpid(pid_, nullptr, WNOHANG);
  }

  std::string command_;
  std::string name_;  // how messages name the command
  FileDescriptor input_;
  FileDescriptor errors_;
  FileDescriptor processFd_;
  pid_t pid_ = -1;
  std::string errorOutput_;
};

}  // namespace

std::unique_ptr<PrinterPort> MakePrinterPort(const std::string& setting) {
  if (setting.empty()) return std::make_unique<FilePort>(kDefaultPrinterFileName);
  if (setting[0] == '|') {
    // The shell would run an empty command at once and every run would end in "Broken pipe".
    if (setting.find_first_not_of(" \t", 1) == std::string::npos) {
      throw Failure("NORVELLA_PRINTER=\"" + VisibleText(setting) +
                    "\" names no printer command after the \"|\" (for example \"|lp\")");
    }
    return std::make_unique<CommandPort>(setting.substr(1));
  }
  return std::make_unique<FilePort>(setting);
}

std::unique_ptr<PrinterPort> MakeStandardOutputPort() {
  return std::make_unique<FilePort>("standard output", true);
}

}  // namespace norvella
