// PDF print runs beside cairo drawing the same pages alone: a card file of 100,000 cards
// (NORVELLA_BENCH_CARDS for another count) in a temporary folder; the directory on A4,
// sorted by FRONT line 1, from the compile pass to the PDF in place through the PDF port.
// (Label runs, set as addresses, are measured beside a label program in LabelBench.) The reference gets the
// run's pages beforehand as glyph runs in page points (our interpreter and layout run once, untimed, to write
// them), then draws them with cairo alone: the same page size, the same DejaVu Sans Mono faces, a cached
// scaled font per size, cairo_show_glyphs per run. Every run is a child process of this bench, so that its
// peak memory is its own; medians of a few runs (NORVELLA_BENCH_RUNS). Goal: within 1.5 x the reference, and
// below 100 MB of memory of the program's own.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchCards.h"
#include "BenchSupport.h"
#include "base/Cp437.h"
#include "console/Console.h"
#include "printers/pdf/PageGeometry.h"
#include "printers/pdf/PdfPort.h"
#include "printers/pdf/PdfRenderer.h"
#include "printers/pdf/PrinterInterpreter.h"
#include "reports/Directory.h"
#include "reports/Labels.h"
#include "reports/ReportOrder.h"
#include "screens/MainScreen.h"
#include "screens/Program.h"
#include "support/HeadlessFace.h"

namespace {

using bench::Median;
using bench::SecondsSince;
using bench::TempFolder;

constexpr int64_t kDefaultCards = 100'000;
constexpr int kDefaultRuns = 3;

void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

int64_t Setting(const char* name, int64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoll(value) : fallback;
}

norvella::PrintKind KindOf(const std::string& choice) {
  return choice == "D" ? norvella::PrintKind::Directory : norvella::PrintKind::Labels1HalfInch;
}

// ---- the program's run, in a child: the cards of `folder` printed as report `choice` ----

// The print run as the print menu makes it: compile pass, sort by line 1, the report.
// Returns its seconds.
double PrintRun(const std::string& folder, const std::string& choice, norvella::PrinterPort& port) {
  norvella::HeadlessFace face;
  norvella::Console console(face, port);
  norvella::Program p(console);
  p.cardFileName = folder + "/vant.m";
  p.freeSlotFileName = folder + "/vant.d";
  norvella::StartUp(p);
  p.print.printChoice = choice;
  p.print.sortLine = 1;
  const auto start = std::chrono::steady_clock::now();
  norvella::SortForReport(p.storage.cardFile, p.print, console.RandomSource(),
                          [&console] { console.ServeEvents(); });
  console.BeginPrintRun(KindOf(choice));
  if (choice == "D") {
    norvella::PrintDirectory(p.console, p.storage.cardFile, p.print);
  } else {
    norvella::PrintLabels(p.console, p.storage.cardFile, p.print);
  }
  console.EndPrintRun();
  const double seconds = SecondsSince(start);
  p.storage.cardFile.Close();
  return seconds;
}

int ProgramChild(const std::string& folder, const std::string& choice, const std::string& pdf) {
  const std::unique_ptr<norvella::PrinterPort> port = norvella::MakePdfPort(pdf);
  std::printf("%.6f\n", PrintRun(folder, choice, *port));
  return 0;
}

// ---- the pages as glyph runs, written once, untimed, for the reference ----

// A glyph run in page points: its scaled font (face and font matrix), the first glyph's
// origin, the step from one glyph to the next, the glyphs; or the end of a page.
struct RunHead {
  uint32_t count = 0;  // glyphs; kPageEnd for the end of a page
  uint32_t heavy = 0;
  double font[4] = {};  // xx, yx, xy, yy
  double x = 0, y = 0, dx = 0, dy = 0;
};
constexpr uint32_t kPageEnd = 0xffffffff;

// What the dump opens with: the page size and each face's glyph of every code.
struct DumpHead {
  double width = 0, height = 0;
  std::array<std::array<uint32_t, 256>, 2> glyph{};
};

// A face's metrics at size 1 and its glyphs, found as the renderer finds them.
struct FaceMetrics {
  double advance = 0, ascent = 0, descent = 0;
  std::array<uint32_t, 256> glyph{};
};

FaceMetrics MeasureFace(cairo_font_weight_t weight) {
  // A PDF surface that writes nothing: its metrics unhinted, as on the PDF drawn.
  cairo_surface_t* surface = cairo_pdf_surface_create(nullptr, 100, 100);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, norvella::kPrintFont, CAIRO_FONT_SLANT_NORMAL, weight);
  cairo_set_font_size(cr, 1);
  FaceMetrics m;
  cairo_font_extents_t extents;
  cairo_font_extents(cr, &extents);
  m.ascent = extents.ascent;
  m.descent = extents.descent;
  cairo_text_extents_t letter;
  cairo_text_extents(cr, "M", &letter);
  m.advance = letter.x_advance;
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
  for (int code = 32; code < 256; ++code) {
    const std::string_view utf8 = norvella::Cp437ToUtf8(static_cast<uint8_t>(code));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs,
                                     &count, nullptr, nullptr, nullptr);
    m.glyph[code] = count == 1 && glyphs[0].index != 0 ? static_cast<uint32_t>(glyphs[0].index) : 0;
    cairo_glyph_free(glyphs);
  }
  if (m.glyph[255] == 0) m.glyph[255] = m.glyph[32];
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return m;
}

// A port that reads the run as the PDF port does and writes its pages as glyph runs.
class DumpPort : public norvella::PrinterPort {
 public:
  explicit DumpPort(const std::string& path)
      : out_(path, std::ios::binary),
        faces_{MeasureFace(CAIRO_FONT_WEIGHT_NORMAL), MeasureFace(CAIRO_FONT_WEIGHT_BOLD)} {}

  void BeginRun(norvella::PrintKind kind) override {
    layout_ = norvella::LayoutOfRun(kind);
    DumpHead head;
    head.width = layout_.paper.width;
    head.height = layout_.paper.height;
    head.glyph = {faces_[0].glyph, faces_[1].glyph};
    out_.write(reinterpret_cast<const char*>(&head), sizeof head);
    slot_ = layout_.firstSlot;
    interpreter_ = std::make_unique<norvella::PrinterInterpreter>(
        layout_.linesPerForm, [this](norvella::PrintedForm&& form) { Add(form); });
  }
  void Send(std::string_view bytes) override { interpreter_->Read(bytes); }
  std::string RunDestination() const override { return "to the bench's dump"; }
  void EndRun() override {
    interpreter_->Finish();
    if (pageBegun_ || pages == 0) EndPage();
    if (!out_.flush()) Fail("could not write the glyph runs");
  }
  int64_t pages = 0;

 private:
  void Add(const norvella::PrintedForm& form) {
    if (formsSeen_++ == 0 && layout_.leaveOutHeading) return;
    const long perPage = static_cast<long>(layout_.slots.size());
    const norvella::Placement& place = layout_.slots[static_cast<size_t>(slot_ % perPage)];
    cairo_matrix_t toPage;
    cairo_matrix_init_translate(&toPage, place.x, place.y);
    if (place.turned) cairo_matrix_rotate(&toPage, M_PI / 2);
    cairo_matrix_scale(&toPage, place.scale, place.scale);
    for (const norvella::GlyphRun& run : form.runs) Write(run, toPage);
    pageBegun_ = true;
    if (++slot_ % perPage == 0) EndPage();
  }
  void Write(const norvella::GlyphRun& run, const cairo_matrix_t& toPage) {
    const FaceMetrics& face = faces_[run.heavy ? 1 : 0];
    const double cell = run.cellWidth * norvella::kPointsPerUnit;
    const double size = norvella::kPointsPerLine / (face.ascent + face.descent);
    double x = run.x * norvella::kPointsPerUnit;
    double y = run.line * norvella::kPointsPerLine + face.ascent * size;
    cairo_matrix_transform_point(&toPage, &x, &y);
    double dx = cell;
    double dy = 0;
    cairo_matrix_transform_distance(&toPage, &dx, &dy);
    cairo_matrix_t font;
    cairo_matrix_init_scale(&font, cell / face.advance, size);
    cairo_matrix_t linear = toPage;
    linear.x0 = linear.y0 = 0;
    cairo_matrix_multiply(&font, &font, &linear);
    RunHead head{static_cast<uint32_t>(run.codes.size()),
                 run.heavy ? 1u : 0u,
                 {font.xx, font.yx, font.xy, font.yy},
                 x,
                 y,
                 dx,
                 dy};
    out_.write(reinterpret_cast<const char*>(&head), sizeof head);
    out_.write(run.codes.data(), static_cast<std::streamsize>(run.codes.size()));
  }
  void EndPage() {
    RunHead head;
    head.count = kPageEnd;
    out_.write(reinterpret_cast<const char*>(&head), sizeof head);
    pageBegun_ = false;
    ++pages;
  }

  std::ofstream out_;
  const std::array<FaceMetrics, 2> faces_;
  norvella::RunLayout layout_;
  std::unique_ptr<norvella::PrinterInterpreter> interpreter_;
  long formsSeen_ = 0;
  long slot_ = 0;
  bool pageBegun_ = false;
};

int DumpChild(const std::string& folder, const std::string& choice, const std::string& dump) {
  DumpPort port(dump);
  PrintRun(folder, choice, port);
  std::printf("%lld\n", static_cast<long long>(port.pages));
  return 0;
}

// ---- the reference: the glyph runs drawn with cairo alone ----

// Reads the dump in blocks, so that the reference holds no more of it than the program
// holds of its run.
class DumpReader {
 public:
  explicit DumpReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {
    if (fd_ < 0) Fail("cannot open " + path);
  }
  ~DumpReader() { ::close(fd_); }
  // The next `size` bytes, valid until the next call; nullptr at the end.
  const char* Take(size_t size) {
    if (end_ - at_ < size) {
      std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
      end_ -= at_;
      at_ = 0;
      if (buffer_.size() < size) buffer_.resize(size);
      while (end_ < size) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got <= 0) return nullptr;
        end_ += static_cast<size_t>(got);
      }
    }
    const char* taken = buffer_.data() + at_;
    at_ += size;
    return taken;
  }

 private:
  int fd_;
  std::vector<char> buffer_ = std::vector<char>(1 << 20);
  size_t at_ = 0;
  size_t end_ = 0;
};

int ReferenceChild(const std::string& dump, const std::string& pdf, const std::string& title) {
  DumpReader in(dump);
  DumpHead head;
  std::memcpy(&head, in.Take(sizeof head), sizeof head);

  const auto start = std::chrono::steady_clock::now();
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), head.width, head.height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "NORVELLA " NORVELLA_VERSION);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_font_face_t* faces[2] = {
      cairo_toy_font_face_create(norvella::kPrintFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL),
      cairo_toy_font_face_create(norvella::kPrintFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD)};
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  struct Font {
    uint32_t heavy;
    double matrix[4];
    cairo_scaled_font_t* scaled;
  };
  std::vector<Font> fonts;
  const cairo_scaled_font_t* current = nullptr;
  std::vector<cairo_glyph_t> glyphs;
  for (;;) {
    const char* taken = in.Take(sizeof(RunHead));
    if (taken == nullptr) break;
    RunHead run;
    std::memcpy(&run, taken, sizeof run);
    if (run.count == kPageEnd) {
      cairo_show_page(cr);
      continue;
    }
    Font* font = nullptr;
    for (Font& f : fonts) {
      if (f.heavy == run.heavy && std::memcmp(f.matrix, run.font, sizeof run.font) == 0) font = &f;
    }
    if (font == nullptr) {
      cairo_matrix_t matrix;
      cairo_matrix_init(&matrix, run.font[0], run.font[1], run.font[2], run.font[3], 0, 0);
      fonts.push_back(
          {run.heavy, {}, cairo_scaled_font_create(faces[run.heavy], &matrix, &identity, options)});
      std::memcpy(fonts.back().matrix, run.font, sizeof run.font);
      font = &fonts.back();
    }
    if (font->scaled != current) {
      cairo_set_scaled_font(cr, font->scaled);
      current = font->scaled;
    }
    const auto* codes = reinterpret_cast<const uint8_t*>(in.Take(run.count));
    glyphs.resize(run.count);
    for (uint32_t i = 0; i < run.count; ++i)
      glyphs[i] = {head.glyph[run.heavy][codes[i]], run.x + i * run.dx, run.y + i * run.dy};
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(run.count));
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) Fail("the reference PDF could not be written");
  cairo_surface_destroy(surface);
  const double seconds = SecondsSince(start);
  for (Font& f : fonts) cairo_scaled_font_destroy(f.scaled);
  cairo_font_options_destroy(options);
  cairo_font_face_destroy(faces[0]);
  cairo_font_face_destroy(faces[1]);
  std::printf("%.6f\n", seconds);
  return 0;
}

// ---- the bench itself ----

struct Child {
  double seconds = 0;      // as the child measured them
  double peakRss = 0;      // MB, the card file's mapped pages included
  double peakPrivate = 0;  // MB of anonymous memory, sampled
  std::string output;
};

// Runs this bench again as `argv` and watches its anonymous memory until it ends.
Child RunSelf(const std::vector<std::string>& argv, const std::string& outputPath) {
  std::vector<std::string> arguments = argv;
  arguments.insert(arguments.begin(), std::filesystem::read_symlink("/proc/self/exe").string());
  std::vector<char*> args;
  for (std::string& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  if (::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
    Fail("cannot start the run");
  posix_spawn_file_actions_destroy(&actions);
  Child child;
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  int exit = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(pid, &exit, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) Fail("lost the run");
    std::ifstream in(status);
    std::string word;
    while (in >> word) {
      if (word == "RssAnon:") {
        double kilobytes = 0;
        in >> kilobytes;
        child.peakPrivate = std::max(child.peakPrivate, kilobytes / 1024.0);
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFEXITED(exit) || WEXITSTATUS(exit) != 0) Fail(argv[0] + " run did not end as expected");
  child.peakRss = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::ifstream in(outputPath);
  std::getline(in, child.output);
  child.seconds = std::atof(child.output.c_str());
  return child;
}

// pdftotext's words with their boxes on one page, or "" when the tool is missing.
std::string WordBoxes(const std::string& pdf, int64_t page) {
  const std::string command = "pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) +
                              " '" + pdf + "' - 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return "";
  std::string text;
  char buffer[4096];
  while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, got);
  const size_t body = text.find("<doc>");
  return body == std::string::npos ? "" : text.substr(body);
}

int BenchMain() {
  const int64_t cards = Setting("NORVELLA_BENCH_CARDS", kDefaultCards);
  const int runs = static_cast<int>(Setting("NORVELLA_BENCH_RUNS", kDefaultRuns));
  // The figures are for A4 and the continuous strip, whatever the user's settings.
  ::setenv("PAPERSIZE", "a4", 1);
  ::unsetenv("PAPERCONF");
  ::unsetenv("NORVELLA_LABELS");
  ::unsetenv("NORVELLA_LABEL_START");

  TempFolder folder;
  const std::string base = folder.File("");
  std::printf("making %lld cards...\n", static_cast<long long>(cards));
  std::fflush(stdout);
  bench::MakeCardFile(folder.File("vant.m"), cards);
  bench::WarmCache(folder.File("vant.m"));

  std::printf("%-22s %8s %10s %10s %7s %9s %9s %9s\n", "run, sorted by line 1", "pages", "program s",
              "cairo s", "ratio", "prog. MB", "of it own", "cairo MB");
  bool met = true;
  const struct {
    const char* name;
    const char* choice;
    const char* title;  // the PDF's, as the port names the run
  } reports[] = {{"directory A4", "D", "NORVELLA DIRECTORY"}};
  for (const auto& report : reports) {
    const std::string dump = folder.File("runs.bin");
    const std::string ours = folder.File("program.pdf");
    const std::string theirs = folder.File("reference.pdf");
    const std::string answer = folder.File("answer.txt");
    const int64_t pages = std::atoll(RunSelf({"dump", base, report.choice, dump}, answer).output.c_str());
    bench::WarmCache(dump);
    std::vector<double> program, reference;
    Child programRun, referenceRun;
    for (int run = 0; run < runs; ++run) {
      const Child p = RunSelf({"program", base, report.choice, ours}, answer);
      const Child r = RunSelf({"reference", dump, theirs, report.title}, answer);
      program.push_back(p.seconds);
      reference.push_back(r.seconds);
      programRun.peakRss = std::max(programRun.peakRss, p.peakRss);
      programRun.peakPrivate = std::max(programRun.peakPrivate, p.peakPrivate);
      referenceRun.peakRss = std::max(referenceRun.peakRss, r.peakRss);
    }
    // The reference must have drawn the same pages: the same words in the same boxes.
    for (const int64_t page : {int64_t{1}, pages}) {
      const std::string mine = WordBoxes(ours, page);
      if (mine != WordBoxes(theirs, page))
        Fail(std::string(report.name) + ": the reference drew another page " + std::to_string(page));
      if (mine.empty()) std::printf("(pdftotext missing: the pages were not compared)\n");
    }
    const double ratio = Median(program) / Median(reference);
    std::printf("%-22s %8lld %10.3f %10.3f %7.2f %9.1f %9.1f %9.1f\n", report.name,
                static_cast<long long>(pages), Median(program), Median(reference), ratio, programRun.peakRss,
                programRun.peakPrivate, referenceRun.peakRss);
    std::fflush(stdout);
    met = met && ratio <= 1.5 && programRun.peakPrivate < 100;
    std::filesystem::remove(dump);
  }
  std::printf("(prog. MB: peak resident, the mapped card file included; of it own: its anonymous memory)\n");
  std::printf("goal (PDF run <= 1.5 x cairo alone, below 100 MB of its own): %s\n", met ? "met" : "NOT met");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "program") return ProgramChild(args[1], args[2], args[3]);
  if (args.size() == 4 && args[0] == "dump") return DumpChild(args[1], args[2], args[3]);
  if (args.size() == 4 && args[0] == "reference") return ReferenceChild(args[1], args[2], args[3]);
  return BenchMain();
}
