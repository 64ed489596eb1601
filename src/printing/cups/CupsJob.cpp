// The job is created first, then its one document is streamed from the file; a job
// whose document cannot be sent whole is cancelled, so that no half run prints.
#include "printing/cups/CupsJob.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/Failure.h"
#include "base/VisibleText.h"

namespace norvella {
namespace {

constexpr size_t kChunk = 64 * 1024;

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
  PdfFile(const std::string& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw Failure(SystemMessage(path_, errno));
  }
  ~PdfFile() { ::close(fd_); }
  // The next bytes of the file, none at its end.
  std::string_view Read(char* buffer, size_t size) {
    ssize_t done;
    do {
      done = ::read(fd_, buffer, size);
    } while (done < 0 && errno == EINTR);
    if (done < 0) throw Failure(SystemMessage(path_, errno));
    return {buffer, static_cast<size_t>(done)};
  }

 private:
  std::string path_;
  int fd_;
};

}  // namespace

std::string QueueDescription(const std::string& queue) {
  return queue.empty() ? "the CUPS default queue" : "CUPS queue \"" + queue + "\"";
}

void SubmitPdfJob(const PdfJob& job, const std::string& path) {
  const std::string name = QueueDescription(job.queue);
  PdfFile file(path);
  http_t* const http = CUPS_HTTP_DEFAULT;
  const std::unique_ptr<cups_dest_t, DestFree> dest(
      cupsGetNamedDest(http, job.queue.empty() ? nullptr : job.queue.c_str(), nullptr));
  if (!dest) Refused(name, LastCupsMessage());
  const std::unique_ptr<cups_dinfo_t, InfoFree> info(cupsCopyDestInfo(http, dest.get()));
  if (!info) Refused(name, LastCupsMessage());

  OptionsFree options;
  options.count = cupsAddOption(CUPS_MEDIA, job.media.c_str(), options.count, &options.options);
  int jobId = 0;
  if (!Succeeded(cupsCreateDestJob(http, dest.get(), info.get(), &jobId, job.title.c_str(), options.count,
                                   options.options))) {
    Refused(name, LastCupsMessage());
  }
  const auto refuse = [&](const std::string& message) {
    cupsCancelDestJob(http, dest.get(), jobId);
    Refused(name, message);
  };
  if (cupsStartDestDocument(http, dest.get(), info.get(), jobId, job.title.c_str(), CUPS_FORMAT_PDF, 0,
                            nullptr, 1) != HTTP_STATUS_CONTINUE) {
    refuse(LastCupsMessage());
  }
  auto buffer = std::make_unique<char[]>(kChunk);
  for (;;) {
    std::string_view bytes;
    try {
      bytes = file.Read(buffer.get(), kChunk);
    } catch (const Failure& failure) {
      cupsFinishDestDocument(http, dest.get(), info.get());
      refuse(failure.what());
    }
    if (bytes.empty()) break;
    if (cupsWriteRequestData(http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
      cupsFinishDestDocument(http, dest.get(), info.get());
      refuse(LastCupsMessage());
    }
  }
  if (!Succeeded(cupsFinishDestDocument(http, dest.get(), info.get()))) {
    Refused(name, LastCupsMessage());
  }
}

}  // namespace norvella
