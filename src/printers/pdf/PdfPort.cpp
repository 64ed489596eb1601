// A run is rendered as its bytes arrive into a temporary file in the PDF's own folder,
// which is synced and renamed over the PDF once the run has ended: a reader sees the
// old file or the new one, never a part, and a failed run leaves the old one as it was.
#include "printers/pdf/PdfPort.h"

#include <cctype>
#include <exception>
#include <memory>
#include <vector>

#include "base/AtomicReplace.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/Text.h"
#include "base/VisibleText.h"
#include "printers/pdf/LabelSheetChoice.h"
#include "printers/pdf/PageGeometry.h"
#include "printers/pdf/PaperSize.h"
#include "printers/pdf/PdfRenderer.h"
#include "printers/pdf/PrinterInterpreter.h"

namespace norvella {
namespace {

constexpr size_t kWriteBlock = 64 * 1024;  // the PDF is written this much at a time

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

// One run being rendered: its bytes read as they come, each form drawn as soon as the
// paper leaves it, each finished page written out, so that neither the run nor its
// pages are ever held whole.
class PdfRun {
 public:
  PdfRun(const std::string& path, RunLayout layout, const std::string& title, const LabelTextStyle& style)
      : path_(path),
        file_(path),
        layout_(std::move(layout)),
        renderer_(Named([&] { return std::make_unique<RunRenderer>(layout_, title, Sink(), style); })),
        interpreter_(layout_.linesPerForm, [this](PrintedForm&& form) {
          Named([&] { renderer_->Add(form); });
          ThrowWriteFailure();
        }) {}

  void Send(std::string_view bytes) { interpreter_.Read(bytes); }

  // Puts the whole PDF in place.
  void Finish() {
    interpreter_.Finish();
    const bool rendered = Named([&] { return renderer_->Finish(); });
    if (!writeFailure_) WritePending();
    ThrowWriteFailure();
    if (!rendered) throw Failure(path_ + ": the PDF could not be written");
    file_.Commit();
  }

  const RunLayout& layout() const { return layout_; }
  RunNotes Notes() const { return {renderer_->cutLabels()}; }

 private:
  // Nothing may be thrown through the renderer's C callbacks: a failed write (or the
  // ending signal seen while retrying one) is kept and thrown once the drawing returns.
  // The drawing hands on its bytes a few at a time (tens of pieces a page), so they are
  // gathered and written in blocks.
  PdfSink Sink() {
    return [this](std::string_view bytes) {
      if (writeFailure_) return false;
      pending_.append(bytes);
      if (pending_.size() >= kWriteBlock) WritePending();
      return !writeFailure_;
    };
  }
  void WritePending() {
    try {
      WriteAll(file_.fd(), pending_, path_);
    } catch (...) {
      writeFailure_ = std::current_exception();
    }
    pending_.clear();
  }
  void ThrowWriteFailure() const {
    if (writeFailure_) std::rethrow_exception(writeFailure_);
  }
  // Runs a drawing step; its Failure (the font, cairo) is named after the PDF.
  template <typename Step>
  auto Named(Step step) -> decltype(step()) {
    try {
      return step();
    } catch (const Failure& failure) {
      throw Failure(path_ + ": " + failure.what());
    }
  }

  const std::string path_;
  FileReplacement file_;  // destroyed last: an unfinished drawing still writes into it
  std::exception_ptr writeFailure_;
  std::string pending_;  // the drawing's bytes not yet written, less than a block
  const RunLayout layout_;
  std::unique_ptr<RunRenderer> renderer_;
  PrinterInterpreter interpreter_;
};

class PdfPort : public PrinterPort {
 public:
  PdfPort(std::string path, PdfRunDone done) : path_(std::move(path)), done_(std::move(done)) {}

  void BeginRun(PrintKind kind) override {
    run_.reset();
    notes_ = {};
    RunLayout layout;
    LabelTextStyle style;
    try {
      layout = LayoutOfRun(kind);
      if (kind != PrintKind::Directory) style = ChosenLabelTextStyle();
    } catch (const Failure& failure) {
      throw Failure(path_ + ": " + failure.what());
    }
    run_ = std::make_unique<PdfRun>(path_, std::move(layout), TitleOf(kind), style);
  }
  void Send(std::string_view bytes) override {
    if (run_) run_->Send(bytes);
  }
  // The temporary file goes with the run.
  void AbandonRun() override { run_.reset(); }
  void EndRun() override {
    if (!run_) return;
    // A run that fails here is over all the same; its temporary file goes with it.
    const std::unique_ptr<PdfRun> run = std::move(run_);
    run->Finish();
    notes_ = run->Notes();
    if (done_) done_(run->layout().paper);
  }
  std::string RunDestination() const override { return "to " + VisibleText(path_); }
  RunNotes LastRunNotes() const override { return notes_; }

 private:
  std::string path_;
  PdfRunDone done_;
  std::unique_ptr<PdfRun> run_;
  RunNotes notes_;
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
  return AsciiLower(suffix) == ".pdf";
}

}  // namespace norvella
