// The printer destinations of a real run: a file or device appended to, or a command
// that receives each run on its standard input.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/Failure.h"
#include "console/Printer.h"

extern char** environ;

namespace norvella {
namespace {

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw Failure(SystemMessage(name, errno));
    }
    // write may take fewer bytes than it was offered: of 1000 bytes with 600 taken, the next pass
    // offers the other 400.
    bytes.remove_prefix(static_cast<size_t>(done));
  }
}

class FilePort : public PrinterPort {
 public:
  explicit FilePort(std::string path) : path_(std::move(path)) {}
  // Closes the file of a run that a failed Send left without its EndRun.
  ~FilePort() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void BeginRun(PrintKind) override {
    // With O_APPEND the bytes of each write go to the end of the file as it is then, so earlier
    // runs are kept.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw Failure(SystemMessage(path_, errno));
  }
  void Send(std::string_view bytes) override { WriteAll(fd_, bytes, path_); }
  void EndRun() override {
    const int fd = fd_;
    // Forgotten before the close, so that the destructor does not close the same number again when
    // this throws.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw Failure(SystemMessage(path_, errno));
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Starts the command anew for each run. While a run is on, fd_ is the write end of the command's
// input and pid_ its process; after Finish both are -1.
class CommandPort : public PrinterPort {
 public:
  explicit CommandPort(std::string command) : command_(std::move(command)) {
    // A command that stops reading must end the run with its status, not kill us.
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~CommandPort() override {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  void BeginRun(PrintKind) override {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw Failure(SystemMessage("printer command", errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made as descriptor 0 stays open in the command, while O_CLOEXEC closes both
    // original pipe ends there. If the command kept the write end, it would never see its input
    // end.
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // The command's output would land on our screen: it goes nowhere instead.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // We ignore SIGPIPE ourselves; the command gets the default back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the set of default signals would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const char* argv[] = {"sh", "-c", command_.c_str(), nullptr};
    // posix_spawn returns the error number itself, so errno is not consulted below.
    const int err = posix_spawn(&pid_, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (err != 0) {
      ::close(fds[1]);
      // Keeps the destructor and Finish from waiting for a process that was not started.
      pid_ = -1;
      throw Failure(SystemMessage("printer command \"" + command_ + "\"", err));
    }
    fd_ = fds[1];
  }
  void Send(std::string_view bytes) override {
    try {
      WriteAll(fd_, bytes, "printer command \"" + command_ + "\"");
    } catch (const Failure&) {
      // A command that stopped reading: its exit status says more than EPIPE does.
      Finish();
      // Reached only when Finish did not throw, that is, when the command exited with status 0;
      // the write error is then reported.
      throw;
    }
  }
  void EndRun() override { Finish(); }

 private:
  void Finish() {
    // The close has to come before the wait: a command that reads to the end of its input would
    // otherwise never exit.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // A second call finds nothing to wait for, as when EndRun follows a failed Send.
    if (pid_ <= 0) return;
    int status = 0;
    pid_t done;
    do {
      done = ::waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
    // The process has been collected; clearing this before the throws below stops the destructor
    // from waiting again.
    pid_ = -1;
    const std::string name = "printer command \"" + command_ + "\"";
    if (done < 0) throw Failure(SystemMessage(name, errno));
    if (WIFSIGNALED(status)) {
      throw Failure(name + ": killed by signal " + std::to_string(WTERMSIG(status)));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      throw Failure(name + ": exit status " + std::to_string(WEXITSTATUS(status)));
    }
  }

  std::string command_;
  int fd_ = -1;
  pid_t pid_ = -1;
};

}  // namespace

// Nothing is opened or started here, so a bad path shows up at the first BeginRun.
std::unique_ptr<PrinterPort> MakePrinterPort(const std::string& setting) {
  if (setting.empty()) return std::make_unique<FilePort>("vant.prn");
  if (setting[0] == '|') return std::make_unique<CommandPort>(setting.substr(1));
  return std::make_unique<FilePort>(setting);
}

}  // namespace norvella
