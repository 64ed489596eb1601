// The run's bytes are kept until the run ends, then rendered into a temporary file in
// the PDF's own folder, synced and renamed over the PDF: a reader sees the old file or
// the new one, never a part, and a failed run leaves the old one as it was.
#include "printing/pdf/PdfPort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "base/Failure.h"
#include "printing/pdf/PageGeometry.h"
#include "printing/pdf/PaperSize.h"
#include "printing/pdf/PdfRenderer.h"
#include "printing/pdf/PrinterInterpreter.h"

namespace norvella {
namespace {

std::string TitleOf(PrintKind kind) {
  switch (kind) {
    case PrintKind::Labels1Inch:
      return "NORVELLA labels 3\u00bd x 1";
    case PrintKind::Labels1HalfInch:
      return "NORVELLA labels 3\u00bd x 1\u00bd";
    case PrintKind::Directory:
      break;
  }
  return "NORVELLA DIRECTORY";
}

// The temporary file beside `path`, named after it and hidden.
std::string TemporaryPattern(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".XXXXXX";
}

// The mode a file created by open(..., 0666) would get.
mode_t CreationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A temporary file beside the PDF; removed again unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& path) : name_(TemporaryPattern(path)) {
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) throw Failure(SystemMessage(path, errno));
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_) ::unlink(name_.c_str());
  }
  int fd() const { return fd_; }
  // Closes the file; errno tells why when it returns false.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR;
  }
  bool RenameTo(const std::string& path) {
    renamed_ = ::rename(name_.c_str(), path.c_str()) == 0;
    return renamed_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
};

class PdfPort : public PrinterPort {
 public:
  PdfPort(std::string path, PdfRunDone done) : path_(std::move(path)), done_(std::move(done)) {}

  void BeginRun(PrintKind kind) override {
    kind_ = kind;
    bytes_.clear();
  }
  void Send(std::string_view bytes) override { bytes_ += bytes; }
  void EndRun() override {
    RunLayout layout;
    try {
      layout = LayoutOfRun(kind_);
    } catch (const Failure& failure) {
      throw Failure(path_ + ": " + failure.what());
    }
    const std::vector<PrintedForm> forms = InterpretPrinterStream(bytes_, layout.linesPerForm);
    bytes_.clear();
    WriteFile(forms, layout);
    if (done_) done_(layout.paper);
  }

 private:
  void WriteFile(const std::vector<PrintedForm>& forms, const RunLayout& layout) {
    TemporaryFile file(path_);
    int writeError = 0;
    const PdfSink sink = [&](std::string_view bytes) {
      while (!bytes.empty()) {
        const ssize_t done = ::write(file.fd(), bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) {
          writeError = errno;
          return false;
        }
        bytes.remove_prefix(static_cast<size_t>(done));
      }
      return true;
    };
    bool rendered = false;
    try {
      rendered = RenderPdf(forms, layout, TitleOf(kind_), sink);
    } catch (const Failure& failure) {
      throw Failure(path_ + ": " + failure.what());
    }
    if (!rendered) throw Failure(SystemMessage(path_, writeError));
    // Synced before the rename, so that after a crash the name holds a whole PDF.
    if (::fsync(file.fd()) != 0 || ::fchmod(file.fd(), CreationMode()) != 0 || !file.Close() ||
        !file.RenameTo(path_)) {
      throw Failure(SystemMessage(path_, errno));
    }
  }

  std::string path_;
  PdfRunDone done_;
  PrintKind kind_ = PrintKind::Directory;
  std::string bytes_;
};

}  // namespace

RunLayout LayoutOfRun(PrintKind kind) {
  if (kind == PrintKind::Directory) return DirectoryLayout(UserPaperSize());
  return ContinuousLabelLayout(kind);
}

std::unique_ptr<PrinterPort> MakePdfPort(const std::string& path, PdfRunDone done) {
  return std::make_unique<PdfPort>(path, std::move(done));
}

bool NamesPdfFile(const std::string& setting) {
  if (setting.empty() || setting[0] == '|' || setting.size() <= 4) return false;
  const std::string_view suffix = std::string_view(setting).substr(setting.size() - 4);
  std::string lower;
  for (char c : suffix) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == ".pdf";
}

}  // namespace norvella
