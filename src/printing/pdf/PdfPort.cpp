#include "printing/pdf/PdfPort.h"

#include "console/Failure.h"

namespace norvella {

namespace {

class PdfPort : public PrinterPort {
 public:
  explicit PdfPort(std::string path) : path_(std::move(path)) {}
  void BeginRun(PrintKind) override { throw Failure(path_ + ": PDF output is not available yet"); }
  void Send(std::string_view) override {}
  void EndRun() override {}

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<PrinterPort> MakePdfPort(const std::string& path) { return std::make_unique<PdfPort>(path); }

}  // namespace norvella
