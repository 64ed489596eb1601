// A run rendered as its bytes arrive gives the same PDF pages as the run interpreted
// whole and rendered at once: the same page sizes and every word in the same box, for
// the directory, continuous labels and sheet labels, whatever the size of the pieces
// the run comes in (an ESC sequence or a line end split between two pieces included).
#include <gtest/gtest.h>

#include "printers/pdf/PdfPort.h"
#include "printers/pdf/PdfRenderer.h"
#include "printers/pdf/PdfTestSupport.h"
#include "printers/pdf/PrinterInterpreter.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using namespace testing;

constexpr const char* kPapers = R"(<?xml version="1.0"?>
<Glabels-paper-sizes>
  <Paper-size id="A4" _name="A4" pwg_size="iso_a4" width="210mm" height="297mm"/>
</Glabels-paper-sizes>
)";
constexpr const char* kTemplates = R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Norv" part="12" size="A4" _description="Twelve">
    <Label-rectangle id="0" width="90mm" height="40mm" round="0">
      <Markup-margin size="2mm"/>
      <Layout nx="2" ny="6" x0="10mm" y0="20mm" dx="100mm" dy="42mm"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>
)";

std::vector<std::string> Cards(int count) {
  std::vector<std::string> cards;
  for (int k = 1; k <= count; ++k) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 16; ++i)
      lines.push_back("Line-" + std::to_string(k) + "-" + std::to_string(i) + " ╔═╗ ½");
    cards.push_back(CardOf(lines));
  }
  return cards;
}

// pdftotext's word boxes of every page, the document's head (its dates) left out.
std::string WordBoxes(const std::string& pdf) {
  const std::string boxes = RunCommand("pdftotext -bbox '" + pdf + "' -").output;
  return boxes.substr(boxes.find("<doc>"));
}

// The run interpreted whole, then rendered whole, as the port did before it streamed.
void RenderWhole(const std::string& pdf, PrintKind kind, const std::string& bytes) {
  const RunLayout layout = LayoutOfRun(kind);
  std::string out;
  ASSERT_TRUE(RenderPdf(InterpretPrinterStream(bytes, layout.linesPerForm), layout, "whole",
                        [&](std::string_view piece) {
                          out += piece;
                          return true;
                        }));
  WriteFile(pdf, out);
}

// The run sent to the port in pieces of `piece` bytes.
void RenderInPieces(const std::string& pdf, PrintKind kind, const std::string& bytes, size_t piece) {
  auto port = MakePdfPort(pdf);
  port->BeginRun(kind);
  for (size_t at = 0; at < bytes.size(); at += piece) port->Send(std::string_view(bytes).substr(at, piece));
  port->EndRun();
}

TEST(PdfStreaming, SamePagesAsTheWholeRun) {
  TempFolder catalogue;
  WriteFile(catalogue.File("paper-sizes.xml"), kPapers);
  WriteFile(catalogue.File("norv-templates.xml"), kTemplates);
  ScopedVariable folder("NORVELLA_LABEL_TEMPLATES", catalogue.path().c_str());
  ScopedVariable paper("PAPERSIZE", "letter");
  struct Case {
    const char* name;
    PrintKind kind;
    std::string bytes;
    const char* labels;
    const char* start;
  };
  const Case cases[] = {
      {"directory", PrintKind::Directory, DirectoryStream("06-14-1991", Cards(17)), nullptr, nullptr},
      // Its PDF is written in several blocks of the port's.
      {"long directory", PrintKind::Directory, DirectoryStream("06-14-1991", Cards(600)), nullptr, nullptr},
      {"continuous labels", PrintKind::Labels1HalfInch, LabelStream('2', Cards(5)), nullptr, nullptr},
      {"sheet labels", PrintKind::Labels1Inch, LabelStream('1', Cards(27)), "Norv 12", "5"},
  };
  TempFolder output;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVariable labels("NORVELLA_LABELS", c.labels);
    ScopedVariable start("NORVELLA_LABEL_START", c.start);
    RenderWhole(output.File("whole.pdf"), c.kind, c.bytes);
    const std::vector<std::string> sizes = PageSizes(output.File("whole.pdf"));
    const std::string boxes = WordBoxes(output.File("whole.pdf"));
    ASSERT_GT(sizes.size(), 1u);
    for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, c.bytes.size()}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      RenderInPieces(output.File("pieces.pdf"), c.kind, c.bytes, piece);
      EXPECT_EQ(PageSizes(output.File("pieces.pdf")), sizes);
      EXPECT_EQ(WordBoxes(output.File("pieces.pdf")), boxes);
    }
  }
}

// The interpreter hands on the same forms, in order, whether the run comes whole or a byte at a time.
TEST(PdfStreaming, InterpreterInPieces) {
  const std::string bytes = DirectoryStream("06-14-1991", Cards(20)) + "\x1b";
  const std::vector<PrintedForm> whole = InterpretPrinterStream(bytes, 66);
  std::vector<PrintedForm> pieces;
  PrinterInterpreter interpreter(66, [&](PrintedForm&& form) { pieces.push_back(std::move(form)); });
  for (size_t at = 0; at < bytes.size(); ++at) {
    interpreter.Read(std::string_view(bytes).substr(at, 1));
    if (at == bytes.size() / 2) {
      EXPECT_GE(pieces.size(), 1u) << "a form is handed on once the paper leaves it";
    }
  }
  interpreter.Finish();
  EXPECT_EQ(pieces, whole);
}

}  // namespace
}  // namespace norvella
