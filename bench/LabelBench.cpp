// Label sheets beside a label program merging the same cards onto the same template:
// 1,000 and 10,000 cards (NORVELLA_BENCH_LABEL_CARDS, comma-separated, for other
// counts) of the bench's address-book cards on Avery 5160, made by `norvella print
// labels --labels "Avery 5160" --output FILE.pdf`, and by glabels-3-batch from a CSV of
// the same cards' printed lines (FRONT lines 1-6 of the live cards) and a document of
// one text object over the label's area inside its markup margin, in 10 pt DejaVu Sans.
// Both run as children: their seconds and peak resident memory, the median of
// NORVELLA_BENCH_RUNS runs (1 by default: the label program takes minutes for 10,000
// cards), and the text sizes pdftohtml finds on page 1 of each PDF.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BenchCards.h"
#include "BenchSupport.h"
#include "base/Cp437.h"
#include "base/Text.h"

namespace {

using bench::Median;
using bench::TempFolder;

constexpr int kLabelLines = 6;

// The label program's document: Avery 5160 as the catalogue gives it, one text object
// of the label less its 1/16 inch markup margin, the CSV's columns 1-6 as its lines.
constexpr const char* kDocument = R"(<?xml version="1.0"?>
<Glabels-document xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Avery" part="5160" size="US-Letter" description="Address Labels">
    <Meta category="label"/>
    <Label-rectangle id="0" width="2.625in" height="1in" round="0.0625in" x_waste="0in" y_waste="0in">
      <Markup-margin size="0.0625in"/>
      <Layout nx="3" ny="10" x0="0.15625in" y0="0.5in" dx="2.78125in" dy="1in"/>
    </Label-rectangle>
  </Template>
  <Objects id="0" rotate="False">
    <Object-text x="0.0625in" y="0.0625in" w="2.5in" h="0.875in" justify="Left" valign="Top"
        auto_shrink="False" a0="1" a1="0" a2="0" a3="1" a4="0" a5="0">
      <Span color="0x000000ff" font_family="DejaVu Sans" font_size="10" font_weight="Regular"
          font_italic="False" line_spacing="1">${1}
${2}
${3}
${4}
${5}
${6}</Span>
    </Object-text>
  </Objects>
  <Merge type="Text/Comma" src="cards.csv"/>
  <Data/>
</Glabels-document>
)";

std::string CsvField(const std::string& text) {
  std::string field = "\"";
  for (char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}

// The card file, and the CSV of the lines each live card's label prints, in UTF-8.
void MakeCards(const TempFolder& folder, int64_t count) {
  bench::MakeCardFile(folder.File("vant.m"), count);
  std::ifstream cards(folder.File("vant.m"), std::ios::binary);
  std::ofstream csv(folder.File("cards.csv"), std::ios::binary);
  norvella::Card card;
  while (cards.read(card.bytes.data(), norvella::kRecordSize)) {
    if (card.IsDeleted()) continue;
    for (int line = 1; line <= kLabelLines; ++line) {
      csv << (line > 1 ? "," : "")
          << CsvField(norvella::Cp437TextToUtf8(norvella::TrimRightSpaces(card.Line(line))));
    }
    csv << "\r\n";
  }
  std::ofstream(folder.File("cards.glabels")) << kDocument;
  if (!csv) {
    std::fprintf(stderr, "could not write the bench files\n");
    std::exit(1);
  }
}

std::string Output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string text;
  if (!pipe) return text;
  char buffer[4096];
  while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, got);
  return text;
}

// "10 pt" or "10-11 pt": the text sizes on page 1, as pdftohtml reports the fonts used.
std::string TextSizes(const std::string& pdf) {
  std::istringstream in(Output("pdftohtml -xml -i -zoom 1 -stdout -f 1 -l 1 '" + pdf + "' 2>/dev/null"));
  std::set<int> sizes;
  for (std::string line; std::getline(in, line);) {
    int id = 0, size = 0;
    if (std::sscanf(line.c_str(), " <fontspec id=\"%d\" size=\"%d\"", &id, &size) == 2) sizes.insert(size);
  }
  if (sizes.empty()) return "?";
  const int low = *sizes.begin(), high = *sizes.rbegin();
  return (low == high ? std::to_string(low) : std::to_string(low) + "-" + std::to_string(high)) + " pt";
}

int64_t Pages(const std::string& pdf) {
  const std::string info = Output("pdfinfo '" + pdf + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoll(info.c_str() + at + 6);
}

struct Figures {
  double seconds = 0;
  double peakMegabytes = 0;
  int64_t pages = 0;
  std::string sizes;
};

Figures Measure(const std::vector<std::string>& argv, const std::string& folder, const std::string& pdf,
                int runs) {
  std::vector<double> seconds;
  Figures f;
  for (int run = 0; run < runs; ++run) {
    const bench::ChildRun child = bench::RunChild(argv, folder);
    seconds.push_back(child.seconds);
    f.peakMegabytes = std::max(f.peakMegabytes, child.peakMegabytes);
  }
  f.seconds = Median(seconds);
  f.pages = Pages(pdf);
  f.sizes = TextSizes(pdf);
  return f;
}

std::vector<int64_t> Counts() {
  const char* setting = std::getenv("NORVELLA_BENCH_LABEL_CARDS");
  std::vector<int64_t> counts;
  std::istringstream in(setting != nullptr && *setting != '\0' ? setting : "1000,10000");
  for (std::string count; std::getline(in, count, ',');) counts.push_back(std::atoll(count.c_str()));
  return counts;
}

}  // namespace

int main() {
  const char* runsSetting = std::getenv("NORVELLA_BENCH_RUNS");
  const int runs = runsSetting != nullptr && *runsSetting != '\0' ? std::atoi(runsSetting) : 1;
  ::unsetenv("NORVELLA_LABEL_FONT");
  ::unsetenv("NORVELLA_LABEL_FONT_SIZE");
  ::unsetenv("NORVELLA_LABEL_ALIGN");
  const bool reference = std::system("command -v glabels-3-batch >/dev/null 2>&1") == 0;
  if (!reference) std::printf("(glabels-3-batch missing: the program alone)\n");
  std::printf("%-26s %8s %6s %10s %9s %9s\n", "Avery 5160, 10 pt", "cards", "pages", "seconds", "peak MB",
              "text");
  for (const int64_t count : Counts()) {
    TempFolder folder;
    MakeCards(folder, count);
    const Figures ours = Measure(
        {NORVELLA_BINARY, "print", "labels", "--labels", "Avery 5160", "--output", folder.File("ours.pdf")},
        folder.File(""), folder.File("ours.pdf"), runs);
    std::printf("%-26s %8lld %6lld %10.3f %9.1f %9s\n", "norvella print labels",
                static_cast<long long>(count), static_cast<long long>(ours.pages), ours.seconds,
                ours.peakMegabytes, ours.sizes.c_str());
    std::fflush(stdout);
    if (!reference) continue;
    const Figures theirs = Measure({"glabels-3-batch", "-o", folder.File("theirs.pdf"), "cards.glabels"},
                                   folder.File(""), folder.File("theirs.pdf"), runs);
    std::printf("%-26s %8lld %6lld %10.3f %9.1f %9s\n", "glabels-3-batch", static_cast<long long>(count),
                static_cast<long long>(theirs.pages), theirs.seconds, theirs.peakMegabytes,
                theirs.sizes.c_str());
    std::printf("%-26s %8s %6s %10.1f %9.1f\n", "ratio (label program / ours)", "", "",
                theirs.seconds / ours.seconds, theirs.peakMegabytes / ours.peakMegabytes);
    std::fflush(stdout);
  }
  return 0;
}
