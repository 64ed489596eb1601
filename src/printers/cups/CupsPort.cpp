// Each run is rendered by a PDF port into a folder of its own under the temporary
// folder, readable only by the user (the cards are the user's), submitted from there
// and removed with the folder whether the job was taken or refused.
#include "printers/cups/CupsPort.h"

#include <cstdlib>
#include <filesystem>

#include "base/Failure.h"
#include "base/VisibleText.h"
#include "printers/cups/CupsJob.h"
#include "printers/cups/JobMedia.h"
#include "printers/pdf/PageGeometry.h"
#include "printers/pdf/PdfPort.h"

namespace norvella {
namespace {

constexpr std::string_view kPrefix = "cups:";

class RunFolder {
 public:
  RunFolder() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "norvella-print-XXXXXX").string();
    if (error) pattern = "norvella-print-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw Failure(SystemMessage("print folder " + pattern, errno));
    path_ = pattern;
  }
  ~RunFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class CupsPort : public PrinterPort {
 public:
  explicit CupsPort(std::string queue) : queue_(std::move(queue)) {}

  void BeginRun(PrintKind kind) override {
    notes_ = {};
    folder_ = std::make_unique<RunFolder>();
    pdf_ = MakePdfPort(folder_->File("run.pdf"), [this](const PdfPaper& paper) { paper_ = paper; });
    pdf_->BeginRun(kind);
  }
  void Send(std::string_view bytes) override { pdf_->Send(bytes); }
  void EndRun() override {
    const std::unique_ptr<RunFolder> folder = std::move(folder_);
    const std::unique_ptr<PrinterPort> pdf = std::move(pdf_);
    pdf->EndRun();
    notes_ = pdf->LastRunNotes();
    // The submission's wait serves the tick, and the hook may give the job up.
    jobId_ = SubmitPdfJob(Job(), folder->File("run.pdf"), [this] { WhileWaiting(); });
  }
  void AbandonRun() override {
    pdf_.reset();
    folder_.reset();
  }
  std::string RunDestination() const override {
    return "sent to " + VisibleText(QueueDescription(queue_)) + " as job " + std::to_string(jobId_);
  }
  RunNotes LastRunNotes() const override { return notes_; }

 private:
  // The job for the pages the PDF port says it made.
  PdfJob Job() const {
    const bool directory = paper_.kind == PdfPaperKind::Directory;
    const bool roll = paper_.kind == PdfPaperKind::ContinuousLabels;
    return {queue_, directory ? "NORVELLA directory" : "NORVELLA labels",
            JobMedia(roll ? MediaKind::Roll : MediaKind::Sheet, paper_.width, paper_.height)};
  }

  std::string queue_;
  std::unique_ptr<RunFolder> folder_;
  std::unique_ptr<PrinterPort> pdf_;
  PdfPaper paper_;
  int jobId_ = 0;  // the print system's number of the last job it took
  RunNotes notes_;
};

}  // namespace

std::optional<std::string> CupsQueueIn(const std::string& setting) {
  if (!setting.starts_with(kPrefix)) return std::nullopt;
  return setting.substr(kPrefix.size());
}

std::unique_ptr<PrinterPort> MakeCupsPort(const std::string& queue) {
  return std::make_unique<CupsPort>(queue);
}

}  // namespace norvella
