// The job is created first, then its one document is streamed from the file; a job
// whose document cannot be sent whole is cancelled, so that no half run prints. The
// library's waits on a server that has stopped answering look at nothing and can last
// for minutes, so the submission runs in a child process that the run waits for a
// tenth of a second at a time, serving the tick: the ending signal, the user giving the
// run up or the end of the job's patience stops it.
#include "printers/cups/CupsJob.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "base/Ending.h"
#include "base/Failure.h"
#include "base/FileDescriptor.h"
#include "base/VisibleText.h"

namespace norvella {
namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr int kConnectMilliseconds = 10000;
constexpr int kWaitPassMs = 100;

// The child starts with the default action for every signal the parent catches and
// with none blocked, before it does anything: a handler of the parent's (the terminal
// face's stop handler, which gives the terminal back and takes it again) run in the
// child would act on the terminal beside the parent. Signals the parent ignores stay
// ignored.
void DefaultSignalsInChild() {
  struct sigaction action;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    if (::sigaction(signal, nullptr, &action) != 0) continue;  // a number no signal has
    if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN) continue;
    action.sa_handler = SIG_DFL;
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

// The library's message for its last failed request.
std::string LastCupsMessage() {
  const char* message = cupsLastErrorString();
  return message != nullptr && *message != '\0' ? message : ippErrorString(cupsLastError());
}

// The queue name comes from the user's setting and the print system may quote it back:
// the message is made safe to show on the terminal.
[[noreturn]] void Refused(const std::string& queueName, const std::string& message) {
  throw Failure(VisibleText(queueName + ": " + message));
}

bool Succeeded(ipp_status_t status) {
  return status < IPP_STATUS_REDIRECTION_OTHER_SITE;
}

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
struct DestFree {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct InfoFree {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
struct OptionsFree {
  int count = 0;
  cups_option_t* options = nullptr;
  ~OptionsFree() { cupsFreeOptions(count, options); }
};

class PdfFile {
 public:
  explicit PdfFile(const std::string& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (!fd_) throw Failure(SystemMessage(path_, errno));
  }
  // The next bytes of the file, none at its end.
  std::string_view Read(char* buffer, size_t size) {
    ssize_t done;
    do {
      done = ::read(fd_.get(), buffer, size);
    } while (done < 0 && errno == EINTR);
    if (done < 0) throw Failure(SystemMessage(path_, errno));
    return {buffer, static_cast<size_t>(done)};
  }

 private:
  std::string path_;
  FileDescriptor fd_;
};

// The submission itself, in the child: the job's number, or throws Failure.
int Submit(const PdfJob& job, const std::string& path) {
  const std::string name = QueueDescription(job.queue);
  PdfFile file(path);
  int jobId = 0;
  std::unique_ptr<cups_dest_t, DestFree> dest;
  const std::unique_ptr<http_t, HttpClose> connection(httpConnect2(
      cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMilliseconds, nullptr));
  http_t* const http = connection.get();
  const auto fail = [&](const std::string& message) {
    if (jobId > 0) cupsCancelDestJob(http, dest.get(), jobId);
    Refused(name, message);
  };
  if (!http)
    fail(std::string("cannot reach the print server at ") + cupsServer() + " (" + LastCupsMessage() + ")");

  dest.reset(cupsGetNamedDest(http, job.queue.empty() ? nullptr : job.queue.c_str(), nullptr));
  if (!dest) fail(LastCupsMessage());
  const std::unique_ptr<cups_dinfo_t, InfoFree> info(cupsCopyDestInfo(http, dest.get()));
  if (!info) fail(LastCupsMessage());

  OptionsFree options;
  options.count = cupsAddOption(CUPS_MEDIA, job.media.c_str(), options.count, &options.options);
  if (!Succeeded(cupsCreateDestJob(http, dest.get(), info.get(), &jobId, job.title.c_str(), options.count,
                                   options.options))) {
    fail(LastCupsMessage());
  }
  if (cupsStartDestDocument(http, dest.get(), info.get(), jobId, job.title.c_str(), CUPS_FORMAT_PDF, 0,
                            nullptr, 1) != HTTP_STATUS_CONTINUE) {
    fail(LastCupsMessage());
  }
  auto buffer = std::make_unique<char[]>(kChunk);
  for (;;) {
    std::string_view bytes;
    try {
      bytes = file.Read(buffer.get(), kChunk);
    } catch (const Failure& failure) {
      cupsFinishDestDocument(http, dest.get(), info.get());
      fail(failure.what());
    }
    if (bytes.empty()) break;
    if (cupsWriteRequestData(http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
      cupsFinishDestDocument(http, dest.get(), info.get());
      fail(LastCupsMessage());
    }
  }
  if (!Succeeded(cupsFinishDestDocument(http, dest.get(), info.get()))) {
    jobId = 0;  // a job whose document was refused is ended by the server itself
    fail(LastCupsMessage());
  }
  return jobId;
}

// Everything the child has to say, until it closes the pipe.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

std::string QueueDescription(const std::string& queue) {
  return queue.empty() ? "the CUPS default queue" : "CUPS queue \"" + queue + "\"";
}

int SubmitPdfJob(const PdfJob& job, const std::string& path, const std::function<void()>& whileWaiting) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw Failure(SystemMessage("print job", errno));
  FileDescriptor answer(fds[0]);
  FileDescriptor answerWrite(fds[1]);
  const pid_t child = ::fork();
  if (child < 0) throw Failure(SystemMessage("print job", errno));
  if (child == 0) {
    // The child tells the job's number, or its failure, through the pipe and ends
    // without running anything of the parent's (no destructors, no buffered output, no
    // signal handler).
    DefaultSignalsInChild();
    answer.Reset();
    int status = 0;
    try {
      const std::string number = std::to_string(Submit(job, path));
      status = ::write(answerWrite.get(), number.data(), number.size()) < 0 ? 2 : 0;
    } catch (const Failure& failure) {
      const std::string_view message = failure.what();
      status = ::write(answerWrite.get(), message.data(), message.size()) < 0 ? 2 : 1;
    } catch (...) {
      status = 2;
    }
    ::_exit(status);
  }
  answerWrite.Reset();
  const auto stop = [&] {
    ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  };
  pollfd done{answer.get(), POLLIN, 0};
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const int ready = ::poll(&done, 1, kWaitPassMs);
    if (ready > 0 || (ready < 0 && errno != EINTR)) break;
    try {
      if (whileWaiting) whileWaiting();
      EndIfSignalled();
    } catch (...) {
      stop();
      throw;
    }
    if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(job.patience)) {
      stop();
      Refused(QueueDescription(job.queue),
              "no answer from the print server in " + std::to_string(job.patience) + " s");
    }
  }
  const std::string message = ReadAll(answer.get());
  answer.Reset();
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::atoi(message.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1) throw Failure(message);
  Refused(QueueDescription(job.queue), "the print job ended unexpectedly");
}

}  // namespace norvella
