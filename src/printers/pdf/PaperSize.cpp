// A setting that names no paper at all (an empty PAPERSIZE, a PAPERCONF file that is
// missing) leaves the library's default; a name it does not know fails the print run
// rather than printing on a paper the user did not ask for.
#include "printers/pdf/PaperSize.h"

#include <paper.h>

#include <cstdlib>
#include <memory>

#include "base/Failure.h"

namespace norvella {
namespace {

// The library's tables for the length of one question.
class PaperLibrary {
 public:
  PaperLibrary() { paperinit(); }
  ~PaperLibrary() { paperdone(); }
  PaperLibrary(const PaperLibrary&) = delete;
  PaperLibrary& operator=(const PaperLibrary&) = delete;
};

std::optional<PaperSize> Lookup(const std::string& name) {
  const struct paper* paper = paperinfo(name.c_str());
  if (paper == nullptr) return std::nullopt;
  return PaperSize{papername(paper), paperpswidth(paper), paperpsheight(paper)};
}

}  // namespace

std::optional<PaperSize> PaperSizeNamed(const std::string& name) {
  const PaperLibrary library;
  return Lookup(name);
}

PaperSize UserPaperSize() {
  const PaperLibrary library;
  const std::unique_ptr<char, decltype(&std::free)> named(systempapername(), &std::free);
  const std::string name = named && *named ? named.get() : defaultpapername();
  if (auto paper = Lookup(name)) return *paper;
  throw Failure("the paper size \"" + name +
                "\" is not one the paper library knows (set PAPERSIZE, or the file PAPERCONF or " +
                systempapersizefile() + " names, to a paper such as a4 or letter)");
}

}  // namespace norvella
