/*
 * Builds code page 437 cards and the printer streams of a directory or label run, sends such a
 * stream through a PDF port, and reads the finished file back with command-line PDF tools. A test
 * usually goes from CardOf to a stream builder, then PrintToPdf, then one of the readers. The
 * readers run their tool through RunCommand and parse its text; a nonzero exit becomes a
 * std::runtime_error carrying the tool's output, so a missing tool shows up as its own message and
 * not as an empty result. ScopedVariable changes the environment of the whole process, so it has
 * to be in place before the code that reads the variable runs.
 */
#include "printers/pdf/PdfTestSupport.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/Cp437.h"
#include "printers/pdf/PdfPort.h"

namespace norvella::testing {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Single quotes keep spaces and shell characters in a path literal; the path itself must not
// contain a single quote, which would end the quoting.
std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

std::string HtmlText(std::string text) {
  // "&amp;" comes last so that each entity is decoded once: "&amp;lt;" ends as the text "&lt;",
  // where decoding "&amp;" first would turn it into "<".
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string_view(entity).size(), character);
    }
  }
  return text;
}

}  // namespace

std::string Cp437(std::string_view utf8) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    // The lead byte gives the length of the sequence, and 0x7F >> len masks off its length bits.
    // For "½", bytes C2 BD, len is 2 and the mask 0x1F, so 0x02 shifted by 6 and joined with 0x3D
    // gives U+00BD. The input must be well-formed UTF-8, as continuation bytes are taken without a
    // check.
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = len == 1 ? lead : lead & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) point = (point << 6) | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
    const auto code = UnicodeToCp437(point);
    if (!code) throw std::invalid_argument("no code page 437 code for " + std::string(utf8.substr(at, len)));
    out += static_cast<char>(*code);
    at += len;
  }
  return out;
}

std::string CardOf(const std::vector<std::string>& lines) {
  std::string card;
  for (const std::string& line : lines) {
    std::string bytes = Cp437(line);
    // Padding follows the conversion, so a character that takes several UTF-8 bytes still fills
    // one cell of the 48. resize also cuts a longer line.
    bytes.resize(48, ' ');
    card += bytes;
  }
  card.resize(768, ' ');
  return card;
}

std::string LineOf(const std::string& card, int n) {
  return card.substr((n - 1) * 48, 48);
}

// The heading takes three lines and each card nine: eight that join front line i to back line i +
// 8, then a rule. Double strike holds from the first code to the closing ESC H, while the text
// lines are condensed and the rules are at normal width.
std::string DirectoryStream(const std::string& date, const std::vector<std::string>& cards) {
  std::string s = "\x1bG\x0eNORVELLA DIRECTORY" + std::string(kLineEnd);
  s += date + std::string(kLineEnd);
  s += "\x14" + std::string(80, '=') + std::string(kLineEnd);
  for (const std::string& card : cards) {
    s += "\x0f";
    for (int i = 1; i <= 8; ++i) s += LineOf(card, i) + LineOf(card, i + 8) + std::string(kLineEnd);
    s += "\x12" + std::string(80, '-') + std::string(kLineEnd);
  }
  return s + "\x1bH\x0c";
}

std::string LabelStream(char choice, const std::vector<std::string>& cards) {
  const bool tall = choice == '2';
  std::string s = "\x1bG\x0eNORVELLA" + std::string(kLineEnd);
  // The literal is split after \x14 because a hex escape takes in every hex digit that follows,
  // and the "3" would become part of the code.
  s += tall ? "\x14"
              "3\xab by 1\xab labels"
            : "\x14"
              "3\xab by 1 labels";
  s += kLineEnd;
  // Blank lines fill the heading out to one whole label, so the first card starts on the next.
  // With the two heading lines and the line holding SI that makes 2 + 3 + 1 = 6 lines, or 2 + 6 +
  // 1 = 9 for the tall label.
  for (int i = 0; i < (tall ? 6 : 3); ++i) s += kLineEnd;
  s += "\x0f" + std::string(kLineEnd);
  for (const std::string& card : cards) {
    for (int i = 1; i <= (tall ? 7 : 6); ++i) s += LineOf(card, i) + std::string(kLineEnd);
    // Seven card lines and two bare line ends advance the paper by the tall label's nine lines.
    if (tall) s += std::string(kLineEnd) + std::string(kLineEnd);
  }
  return s + "\x12\x1bH" + std::string(kLineEnd);
}

// The old value is copied before setenv can overwrite it, and old_ stays empty if the variable was
// unset, which tells the destructor to unset it again. Only the pointer to the name is kept, so
// the name must outlive the object; a string literal does.
ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedVariable::~ScopedVariable() {
  if (old_) {
    ::setenv(name_, old_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

void PrintToPdf(const std::string& path, PrintKind kind, std::string_view bytes) {
  auto port = MakePdfPort(path);
  port->BeginRun(kind);
  port->Send(bytes);
  port->EndRun();
}

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  // The pipe is read to its end before pclose, which waits for the command: a command still
  // blocked on a full pipe could not finish normally.
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

PdfInfo InfoOf(const std::string& path) {
  const CommandResult r = RunCommand("pdfinfo " + Quoted(path));
  if (r.status != 0) throw std::runtime_error("pdfinfo: " + r.output);
  PdfInfo info;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Pages:", 0) == 0) info.pages = std::stoi(line.substr(6));
    if (line.rfind("Page size:", 0) == 0)
      std::sscanf(line.c_str() + 10, "%lf x %lf", &info.width, &info.height);
  }
  return info;
}

std::vector<std::string> PageSizes(const std::string& path) {
  // The page range makes pdfinfo print a size line for each page; the high upper bound stands for
  // "to the last page".
  const CommandResult r = RunCommand("pdfinfo -f 1 -l 100000 " + Quoted(path));
  if (r.status != 0) throw std::runtime_error("pdfinfo: " + r.output);
  std::vector<std::string> sizes;
  std::istringstream in(r.output);
  // "Page    2 size: 252 x 72 pts"
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" size:");
    double width = 0, height = 0;
    if (line.rfind("Page ", 0) != 0 || at == std::string::npos) continue;
    if (std::sscanf(line.c_str() + at + 6, "%lf x %lf", &width, &height) != 2) continue;
    char text[64];
    // Rounding hides the fractions of a point, so A4 at 595.28 x 841.89 reads "595 x 842".
    std::snprintf(text, sizeof text, "%.0f x %.0f", width, height);
    sizes.push_back(text);
  }
  return sizes;
}

std::vector<std::string> LayoutLines(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  const CommandResult r =
      RunCommand("pdftotext -layout -nopgbrk -f " + n + " -l " + n + " " + Quoted(path) + " -");
  if (r.status != 0) throw std::runtime_error("pdftotext: " + r.output);
  std::vector<std::string> lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> SqueezedLines(const std::string& path, int page) {
  std::vector<std::string> lines;
  for (const std::string& line : LayoutLines(path, page)) {
    std::string squeezed;
    for (char c : line) {
      // A space is kept only after a character that is not a space, which drops leading spaces and
      // shortens inner runs; one trailing space can remain and is removed below.
      if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
    }
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    if (!squeezed.empty()) lines.push_back(squeezed);
  }
  return lines;
}

std::vector<Word> WordsOf(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  const CommandResult r = RunCommand("pdftotext -bbox -f " + n + " -l " + n + " " + Quoted(path) + " -");
  if (r.status != 0) throw std::runtime_error("pdftotext: " + r.output);
  std::vector<Word> words;
  const std::string_view open = "<word ", close = "</word>";
  for (size_t at = r.output.find(open); at != std::string::npos; at = r.output.find(open, at + 1)) {
    Word w{};
    int textAt = 0;
    // sscanf does not count %n in its result, so textAt still being 0 shows that the closing quote
    // and bracket after yMax did not match. Otherwise it is the offset of the word's text from the
    // start of the tag.
    if (std::sscanf(r.output.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%n",
                    &w.xMin, &w.yMin, &w.xMax, &w.yMax, &textAt) != 4 ||
        textAt == 0) {
      throw std::runtime_error("pdftotext -bbox: cannot read " + r.output.substr(at, 80));
    }
    const size_t begin = at + static_cast<size_t>(textAt);
    w.text = HtmlText(r.output.substr(begin, r.output.find(close, begin) - begin));
    words.push_back(w);
  }
  return words;
}

std::vector<PdfFont> FontsOf(const std::string& path) {
  const CommandResult r = RunCommand("pdffonts " + Quoted(path));
  if (r.status != 0) throw std::runtime_error("pdffonts: " + r.output);
  std::vector<PdfFont> fonts;
  std::istringstream in(r.output);
  std::string line;
  std::getline(in, line);  // heading
  std::getline(in, line);  // rule
  // name, type (one or more words), encoding, emb, sub, uni, object number, generation
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::vector<std::string> words;
    for (std::string word; row >> word;) words.push_back(word);
    if (words.size() < 8) continue;
    const size_t n = words.size();
    // Columns are counted from the end because the type may be several words. For a "CID TrueType"
    // row of nine words, emb is words[4] and uni is words[6].
    fonts.push_back({words[0], words[n - 5] == "yes", words[n - 3] == "yes"});
  }
  return fonts;
}

std::vector<int> TextSizesOf(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  const CommandResult r =
      RunCommand("pdftohtml -xml -i -zoom 1 -stdout -f " + n + " -l " + n + " " + Quoted(path));
  if (r.status != 0) throw std::runtime_error("pdftohtml: " + r.output);
  std::vector<std::pair<int, int>> specs;  // font id, size
  std::vector<int> sizes;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    int id = 0, size = 0;
    if (std::sscanf(line.c_str(), " <fontspec id=\"%d\" size=\"%d\"", &id, &size) == 2)
      specs.push_back({id, size});
    const size_t font = line.find(" font=\"");
    if (line.find("<text ") == std::string::npos || font == std::string::npos) continue;
    const int used = std::atoi(line.c_str() + font + 7);
    // A text line names its font by id only, so the size comes from the fontspec lines read so
    // far; an id not met yet adds nothing.
    for (const auto& [specId, specSize] : specs) {
      if (specId == used) sizes.push_back(specSize);
    }
  }
  return sizes;
}

double InkOf(const std::string& path, int page, int dpi) {
  const std::string n = std::to_string(page);
  const std::string prefix = path + ".ink";
  const CommandResult r = RunCommand("pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " -f " + n +
                                     " -l " + n + " " + Quoted(path) + " " + Quoted(prefix));
  if (r.status != 0) throw std::runtime_error("pdftoppm: " + r.output);
  std::ifstream in(prefix + ".pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  // Takes the single whitespace byte that parts the PGM header from the pixels; left in place, it
  // would shift the picture by one byte.
  in.get();
  std::string pixels(static_cast<size_t>(width) * height, '\0');
  in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  std::remove((prefix + ".pgm").c_str());
  // A picture that could not be opened leaves width at 0 and ends here, before the division by the
  // pixel count. The file is already removed by then, so the error leaves nothing behind.
  if (magic != "P5" || width == 0) throw std::runtime_error("pdftoppm gave no grey picture");
  size_t dark = 0;
  for (char p : pixels) dark += static_cast<unsigned char>(p) < maxValue / 2;
  return static_cast<double>(dark) / static_cast<double>(pixels.size());
}

}  // namespace norvella::testing
