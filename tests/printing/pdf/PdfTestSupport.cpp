/*
 * Serves both ends of a PDF test: it builds the byte streams a printer would be sent, and reads
 * back what the resulting PDF holds. Cards are blocks of 768 bytes, 16 lines of 48 in code page
 * 437, which the stream builders cut into lines and wrap in control codes; PrintToPdf sends such
 * bytes through a port into a file. The readers run pdfinfo, pdftotext, pdffonts and pdftoppm
 * through RunCommand and pick values out of their results. They throw with the tool's output when
 * it does not exit with 0.
 */
#include "printing/pdf/PdfTestSupport.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "console/Cp437.h"
#include "printing/pdf/PdfPort.h"

namespace norvella::testing {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Keeps a path with spaces as one argument in the shell command.
std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

std::string HtmlText(std::string text) {
  // The ampersand comes last: "&amp;lt;" must end as the text "&lt;", but with the ampersand first
  // it would be decoded twice, to "<".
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

// Decodes UTF-8 by hand and expects it well-formed. For "é", bytes C3 A9, the length is 2, the
// lead keeps 0xC3 & 0x1F = 3, and (3 << 6) | 0x29 gives 0xE9. A character without a code throws,
// so a mistyped test text is not printed as something else.
std::string Cp437(std::string_view utf8) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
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
    // Converted before padding, because only then is one byte one column; in UTF-8 a line with "é"
    // would come out a column short.
    std::string bytes = Cp437(line);
    bytes.resize(48, ' ');
    card += bytes;
  }
  // Fills missing lines with blanks and cuts lines after the sixteenth.
  card.resize(768, ' ');
  return card;
}

std::string LineOf(const std::string& card, int n) {
  return card.substr((n - 1) * 48, 48);
}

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
  // The literals are split because a hex escape takes every hex digit that follows: "\x143" would
  // be read as one escape, not as \x14 and a 3.
  s += tall ? "\x14"
              "3\xab by 1\xab labels"
            : "\x14"
              "3\xab by 1 labels";
  s += kLineEnd;
  for (int i = 0; i < (tall ? 6 : 3); ++i) s += kLineEnd;
  s += "\x0f" + std::string(kLineEnd);
  for (const std::string& card : cards) {
    // A tall label takes 7 card lines and 2 empty ones, any other choice 6 lines and none.
    for (int i = 1; i <= (tall ? 7 : 6); ++i) s += LineOf(card, i) + std::string(kLineEnd);
    if (tall) s += std::string(kLineEnd) + std::string(kLineEnd);
  }
  return s + "\x12\x1bH" + std::string(kLineEnd);
}

ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
  // Copied into a string at once, as the pointer from getenv may not survive the setenv below.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

// A variable that was unset before is unset again, not left empty, since code may tell the two
// apart.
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
  // Error messages join the output, so the exceptions thrown by the readers can show them.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = ::pclose(pipe);
  // A command ended by a signal has no exit code and gives -1, which the readers treat as a
  // failure.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

PdfInfo InfoOf(const std::string& path) {
  const CommandResult r = RunCommand("pdfinfo " + Quoted(path));
  if (r.status != 0) throw std::runtime_error("pdfinfo: " + r.output);
  PdfInfo info;
  std::smatch m;
  if (std::regex_search(r.output, m, std::regex(R"(Pages:\s+(\d+))"))) info.pages = std::stoi(m[1]);
  if (std::regex_search(r.output, m, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"))) {
    info.width = std::stod(m[1]);
    info.height = std::stod(m[2]);
  }
  return info;
}

std::vector<std::string> PageSizes(const std::string& path) {
  // With a page range pdfinfo prints one size line for each page; the high end stands for the last
  // page.
  const CommandResult r = RunCommand("pdfinfo -f 1 -l 100000 " + Quoted(path));
  if (r.status != 0) throw std::runtime_error("pdfinfo: " + r.output);
  std::vector<std::string> sizes;
  const std::regex size(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
  for (std::sregex_iterator it(r.output.begin(), r.output.end(), size), end; it != end; ++it) {
    char text[64];
    // Rounded to whole points, so A4 reads "595 x 842".
    std::snprintf(text, sizeof text, "%.0f x %.0f", std::stod((*it)[1]), std::stod((*it)[2]));
    sizes.push_back(text);
  }
  return sizes;
}

std::vector<std::string> LayoutLines(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  // Without -nopgbrk a form feed would end the page and show up in the lines.
  const CommandResult r =
      RunCommand("pdftotext -layout -nopgbrk -f " + n + " -l " + n + " " + Quoted(path) + " -");
  if (r.status != 0) throw std::runtime_error("pdftotext: " + r.output);
  std::vector<std::string> lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<Word> WordsOf(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  const CommandResult r = RunCommand("pdftotext -bbox -f " + n + " -l " + n + " " + Quoted(path) + " -");
  if (r.status != 0) throw std::runtime_error("pdftotext: " + r.output);
  std::vector<Word> words;
  const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(r.output.begin(), r.output.end(), word), end; it != end; ++it) {
    const std::smatch& m = *it;
    // The tool writes this format as XHTML, so the word's text still has its entities.
    words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), HtmlText(m[5])});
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
  // name, type (one or more words), encoding, then emb sub uni object ID
  const std::regex row(R"(^(\S+)\s+.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)");
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, row)) fonts.push_back({m[1], m[2] == "yes", m[4] == "yes"});
  }
  return fonts;
}

double InkOf(const std::string& path, int page, int dpi) {
  const std::string n = std::to_string(page);
  const std::string prefix = path + ".ink";
  const CommandResult r = RunCommand("pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " -f " + n +
                                     " -l " + n + " " + Quoted(path) + " " + Quoted(prefix));
  if (r.status != 0) throw std::runtime_error("pdftoppm: " + r.output);
  // With -singlefile the tool adds only the extension to the prefix, no page number.
  std::ifstream in(prefix + ".pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  // Exactly one white space byte parts the header from the pixels; skipping more could swallow
  // pixels that look like white space.
  in.get();
  std::string pixels(static_cast<size_t>(width) * height, '\0');
  in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  std::remove((prefix + ".pgm").c_str());
  if (magic != "P5" || width == 0) throw std::runtime_error("pdftoppm gave no grey picture");
  size_t dark = 0;
  // The cast matters where char is signed: white, 255, would be -1 and count as dark. With a
  // maximum of 255, values below 127 are ink.
  for (char p : pixels) dark += static_cast<unsigned char>(p) < maxValue / 2;
  return static_cast<double>(dark) / static_cast<double>(pixels.size());
}

}  // namespace norvella::testing
