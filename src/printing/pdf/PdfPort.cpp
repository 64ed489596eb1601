// The run's bytes are kept until the run ends, then rendered into a temporary file in
// the PDF's own folder, synced and renamed over the PDF: a reader sees the old file or
// the new one, never a part, and a failed run leaves the old one as it was.
#include "printing/pdf/PdfPort.h"

#include <cctype>
#include <exception>
#include <vector>

#include "base/AtomicReplace.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "printing/pdf/LabelSheetChoice.h"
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
    ReplaceFileAtomically(path_, [&](int fd) {
      // Nothing may be thrown through the renderer's C callbacks: a failed write (or the
      // ending signal seen while retrying one) is kept and thrown once rendering stops.
      std::exception_ptr writeFailure;
      const PdfSink sink = [&](std::string_view bytes) {
        try {
          WriteAll(fd, bytes, path_);
          return true;
        } catch (...) {
          writeFailure = std::current_exception();
          return false;
        }
      };
      bool rendered = false;
      try {
        rendered = RenderPdf(forms, layout, TitleOf(kind_), sink);
      } catch (const Failure& failure) {
        throw Failure(path_ + ": " + failure.what());
      }
      if (writeFailure) std::rethrow_exception(writeFailure);
      if (!rendered) throw Failure(path_ + ": the PDF could not be written");
    });
  }

  std::string path_;
  PdfRunDone done_;
  PrintKind kind_ = PrintKind::Directory;
  std::string bytes_;
};

}  // namespace

RunLayout LayoutOfRun(PrintKind kind) {
  if (kind == PrintKind::Directory) return DirectoryLayout(UserPaperSize());
  if (const auto choice = ChosenLabelSheet()) return SheetLayout(kind, choice->sheet, choice->start);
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
