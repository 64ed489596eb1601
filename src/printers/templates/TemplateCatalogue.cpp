// The reader walks the files in name order and each file's templates in document order,
// so the catalogue's order is the same on every run; equivalents are resolved once all
// files are read, since one may name a template of a later file.
#include "printers/templates/TemplateCatalogue.h"

#include <dirent.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "base/Failure.h"
#include "base/Text.h"

namespace norvella {
namespace {

// Loads label templates from a folder of XML files and looks them up by name, by words and by
// nearness. Read takes the paper sizes first, then the template files; for each template
// ReadTemplate returns a sheet, notes an equivalent for later, or throws, and a throw is kept as a
// fault under the template's name. Once the files are read, equivalents become copies of their
// base or share its fault. The index and the faults are both keyed by NameKey, so a lookup has to
// go through it too. CatalogueFolder stands apart and picks the folder to read.
constexpr const char* kCatalogueSubfolder = "/libglabels-3.0/templates";

// Lower case, single spaces, none at either end: how names are compared.
std::string NameKey(std::string_view name) {
  std::string key;
  for (char c : name) {
    // The cast matters: isspace and tolower are undefined for a negative char, which a UTF-8 byte
    // can be.
    if (std::isspace(static_cast<unsigned char>(c))) {
      // Leading blanks add nothing and a run adds one space, so at most one is left for the pop at
      // the end: " Acme  A-12 " becomes "acme a-12".
      if (!key.empty() && key.back() != ' ') key += ' ';
    } else {
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  if (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

// Frees the whole tree, so no xmlNode pointer may be used after its document's owner is gone.
struct DocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// The type test passes over the text and comment nodes that lie between elements. Case counts in
// the name.
bool Named(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// An absent attribute gives nothing and an empty one an empty string, a difference Length and
// ReadTemplate rely on. xmlGetProp returns a copy the caller must free.
std::optional<std::string> Attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// Reads one file whole; throws Failure naming it when it is not well-formed XML.
std::unique_ptr<xmlDoc, DocumentFree> ReadXml(const std::string& path) {
  // Errors are taken from the library, never printed by it: the terminal may be in use.
  std::unique_ptr<xmlDoc, DocumentFree> doc(
      xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
    // The library's message usually ends in a newline, which is stripped so that the text fits on
    // one line after the path.
    const xmlError* error = xmlGetLastError();
    std::string message = error && error->message ? error->message : "not an XML file";
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
    if (error && error->line > 0) message = "line " + std::to_string(error->line) + ": " + message;
    throw Failure(path + ": " + message);
  }
  return doc;
}

// The lengths and counts of one template, each failure naming the file and template.
class TemplateReader {
 public:
  TemplateReader(const std::string& path, xmlNode* node) : path_(path), node_(node) {}

  std::string Text(xmlNode* node, const char* name) const { return Attribute(node, name).value_or(""); }

  // Without a default the length is required: a missing one fails as "has no", an empty one goes
  // on to ParseLength and fails as not a length.
  double Length(xmlNode* node, const char* name, std::optional<double> absent = std::nullopt) const {
    const std::optional<std::string> text = Attribute(node, name);
    // An empty number where one may be left out counts as left out.
    if (!text || (text->empty() && absent)) {
      if (absent) return *absent;
      Fail("has no " + std::string(name));
    }
    // "nan" and "inf" read as numbers, and a huge one in inches overflows to inf.
    const std::optional<double> length = ParseLength(*text);
    if (!length || !std::isfinite(*length) || *length < 0)
      Fail("has the " + std::string(name) + " \"" + *text + "\", which is not a length");
    return *length;
  }

  int Count(xmlNode* node, const char* name) const {
    const std::string text = Text(node, name);
    int count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // The whole text must be the number, so "3x" and "3 " are refused, and so is a missing
    // attribute, which reads as empty.
    if (error != std::errc() || end != text.data() + text.size() || count < 1)
      Fail("has the " + std::string(name) + " \"" + text + "\", which is not a count");
    // This bounds one direction only: 200 x 100 passes here and is refused by Fault for its 20000
    // labels.
    if (count > kMostLabelsPerSheet)
      Fail("has the " + std::string(name) + " \"" + text + "\", more labels than the " +
           std::to_string(kMostLabelsPerSheet) + " a sheet may have");
    return count;
  }

  // Callers go on to dereference an optional or a node right after a call to this, so it must
  // never return.
  [[noreturn]] void Fail(const std::string& what) const {
    throw Failure(path_ + ": the template " + Text(node_, "brand") + " " + Text(node_, "part") + " " + what);
  }

 private:
  // Held by reference: the string must outlive the reader.
  const std::string& path_;
  xmlNode* node_;
};

struct PaperSheet {
  double width = 0, height = 0;
};

std::map<std::string, PaperSheet> ReadPapers(const std::string& folder) {
  std::map<std::string, PaperSheet> papers;
  const std::string path = folder + "/paper-sizes.xml";
  struct stat info;
  // Without the file no paper is known, and each template must then give its own width and height.
  if (::stat(path.c_str(), &info) != 0) return papers;
  const auto doc = ReadXml(path);
  for (xmlNode* node = xmlDocGetRootElement(doc.get())->children; node; node = node->next) {
    if (!Named(node, "Paper-size")) continue;
    const auto id = Attribute(node, "id");
    const auto width = ParseLength(Attribute(node, "width").value_or(""));
    const auto height = ParseLength(Attribute(node, "height").value_or(""));
    // An entry lacking an id or a readable size is skipped, and a later entry of the same id
    // replaces the earlier. The range is not checked here; Fault does that for each sheet that
    // uses the paper.
    if (id && width && height) papers[*id] = {*width, *height};
  }
  return papers;
}

// Having no shape also tells ReadTemplate that a child is not a label at all.
std::optional<LabelShape> ShapeOf(const xmlNode* node) {
  if (Named(node, "Label-rectangle")) return LabelShape::Rectangle;
  if (Named(node, "Label-round")) return LabelShape::Round;
  if (Named(node, "Label-ellipse")) return LabelShape::Ellipse;
  if (Named(node, "Label-cd")) return LabelShape::Cd;
  return std::nullopt;
}

// The label (the template's first) with its markup margin and layouts.
void ReadLabel(const TemplateReader& reader, xmlNode* label, LabelShape shape, LabelTemplate& sheet) {
  sheet.shape = shape;
  if (shape == LabelShape::Round || shape == LabelShape::Cd) {
    // The radius is required even where width and height are given, since it is read first: "1in"
    // makes a default of 144 points both ways.
    const double diameter = 2 * reader.Length(label, "radius");
    sheet.labelWidth = reader.Length(label, "width", diameter);
    sheet.labelHeight = reader.Length(label, "height", diameter);
  } else {
    sheet.labelWidth = reader.Length(label, "width");
    sheet.labelHeight = reader.Length(label, "height");
  }
  for (xmlNode* child = label->children; child; child = child->next) {
    if (Named(child, "Markup-margin")) sheet.markupMargin = reader.Length(child, "size", 0.0);
    if (!Named(child, "Layout")) continue;
    LabelLayout layout;
    layout.nx = reader.Count(child, "nx");
    layout.ny = reader.Count(child, "ny");
    layout.x0 = reader.Length(child, "x0", 0.0);
    layout.y0 = reader.Length(child, "y0", 0.0);
    layout.dx = reader.Length(child, "dx", 0.0);
    layout.dy = reader.Length(child, "dy", 0.0);
    // Kept in document order, which is the order LabelsInOrder fills them in.
    sheet.layouts.push_back(layout);
  }
  if (sheet.layouts.empty()) reader.Fail("has no layout");
}

// Holds copies of the text, because the document it came from is freed before equivalents are
// resolved. The base is named by part alone and is sought under the same brand.
struct Equivalent {
  std::string brand, part, equiv, description;
};

// The template at `node`, or nothing for an equivalent (noted for later).
std::optional<LabelTemplate> ReadTemplate(const std::string& path, xmlNode* node,
                                          const std::map<std::string, PaperSheet>& papers,
                                          std::vector<Equivalent>& equivalents) {
  {
    const TemplateReader reader(path, node);
    LabelTemplate sheet;
    sheet.brand = reader.Text(node, "brand");
    sheet.part = reader.Text(node, "part");
    sheet.description = Attribute(node, "_description").value_or(reader.Text(node, "description"));
    // Without both there is no name to find the template by, so it is passed over and not reported
    // as a fault.
    if (sheet.brand.empty() || sheet.part.empty()) return std::nullopt;
    // Returns before paper and label are read: an equivalent takes those from its base.
    if (const auto equiv = Attribute(node, "equiv")) {
      equivalents.push_back({sheet.brand, sheet.part, *equiv, sheet.description});
      return std::nullopt;
    }
    sheet.paper = reader.Text(node, "size");
    // "Other" takes the template's own size even if the paper list has an entry of that id, and so
    // does an id the list lacks.
    if (const auto known = papers.find(sheet.paper); known != papers.end() && sheet.paper != "Other") {
      sheet.paperWidth = known->second.width;
      sheet.paperHeight = known->second.height;
    } else {
      sheet.paperWidth = reader.Length(node, "width");
      sheet.paperHeight = reader.Length(node, "height");
    }
    xmlNode* label = node->children;
    while (label && !ShapeOf(label)) label = label->next;
    if (!label) reader.Fail("has no label");
    ReadLabel(reader, label, *ShapeOf(label), sheet);
    // Length lets through zero and overlong values; this is where they are caught, along with too
    // many labels in total.
    if (const auto fault = sheet.Fault()) reader.Fail(*fault);
    return sheet;
  }
}

std::vector<std::string> TemplateFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    throw Failure(SystemMessage(folder, errno) +
                  " (the label template catalogue: install glabels-data, or set "
                  "NORVELLA_LABEL_TEMPLATES to a folder of templates)");
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const std::string suffix = "-templates.xml";
    // The name must be longer than the suffix, so a file called just "-templates.xml" is not
    // taken.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(name);
  }
  ::closedir(dir);
  // readdir promises no order, and the order decides which of two templates of one name is kept.
  std::sort(names.begin(), names.end());
  return names;
}

// Counts the fewest single-character insertions, deletions and replacements that turn a into b,
// keeping one row of the usual table: "a12" to "a21" is 2.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      // Here row[j] is still the value of the row before, row[j - 1] is already this row's, and
      // diagonal is the one row[j - 1] held before it was overwritten.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

// The unit must follow the number directly and in lower case: "8.5in" gives 612 and "12" gives 12,
// while "3 mm" and "3MM" give nothing. Negative and non-finite numbers are returned as they are,
// so range checks are the caller's.
std::optional<double> ParseLength(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  const std::string_view unit = text.substr(static_cast<size_t>(end - text.data()));
  const std::pair<std::string_view, double> units[] = {{"", 1},           {"pt", 1},         {"in", 72},
                                                       {"mm", 72 / 25.4}, {"cm", 72 / 2.54}, {"pc", 12}};
  for (const auto& [name, points] : units) {
    if (unit == name) return value * points;
  }
  return std::nullopt;
}

TemplateCatalogue TemplateCatalogue::Read(const std::string& folder) {
  const std::map<std::string, PaperSheet> papers = ReadPapers(folder);
  TemplateCatalogue catalogue;
  std::vector<Equivalent> equivalents;
  for (const std::string& name : TemplateFiles(folder)) {
    const std::string path = folder + "/" + name;
    // Outside the try: a file that is not well-formed XML ends the whole reading, where a slip in
    // one template costs that template alone.
    const auto doc = ReadXml(path);
    for (xmlNode* node = xmlDocGetRootElement(doc.get())->children; node; node = node->next) {
      if (!Named(node, "Template")) continue;
      // One template with a slip in its numbers leaves the rest of the catalogue usable.
      try {
        if (auto sheet = ReadTemplate(path, node, papers, equivalents)) catalogue.Add(std::move(*sheet));
      } catch (const Failure& failure) {
        const std::string brand = Attribute(node, "brand").value_or("");
        const std::string part = Attribute(node, "part").value_or("");
        // The first fault of a name is kept. A name can have both a fault and a usable template
        // when two entries share it.
        catalogue.faults_.emplace(
            NameKey(brand + " " + part),
            LeftOut{brand, part,
                    Attribute(node, "_description").value_or(Attribute(node, "description").value_or("")),
                    failure.what()});
      }
    }
  }
  // An equivalent may name another equivalent; each pass settles at least one more link.
  for (bool settled = false; !settled && !equivalents.empty();) {
    // A pass that resolves nothing ends the loop, so equivalents naming each other cannot keep it
    // running. With C naming B and B naming A, noted in that order, the first pass settles B and
    // the second C.
    settled = true;
    for (auto it = equivalents.begin(); it != equivalents.end();) {
      const LabelTemplate* base = catalogue.Find(it->brand + " " + it->equiv);
      if (base == nullptr) {
        ++it;
        continue;
      }
      // A copy, since the base keeps its own part and description; paper, sizes and layouts carry
      // over.
      LabelTemplate sheet = *base;
      sheet.part = it->part;
      if (!it->description.empty()) sheet.description = it->description;
      catalogue.Add(std::move(sheet));
      it = equivalents.erase(it);
      settled = false;
    }
  }
  // The equivalent of a template left out is left out with it, for the same fault.
  for (bool settled = false; !settled;) {
    // Runs after the loop above, so a usable base wins over a fault of the same name. An
    // equivalent whose base is in neither place leaves no entry.
    settled = true;
    for (auto it = equivalents.begin(); it != equivalents.end();) {
      const auto base = catalogue.faults_.find(NameKey(it->brand + " " + it->equiv));
      if (base == catalogue.faults_.end()) {
        ++it;
        continue;
      }
      // The message is carried over unchanged, so it still names the base template.
      LeftOut leftOut = base->second;
      leftOut.part = it->part;
      if (!it->description.empty()) leftOut.description = it->description;
      catalogue.faults_.emplace(NameKey(it->brand + " " + it->part), std::move(leftOut));
      it = equivalents.erase(it);
      settled = false;
    }
  }
  return catalogue;
}

// The size before the push is the position the sheet is about to take. When the name is already
// indexed, the sheet is dropped and nothing changes.
void TemplateCatalogue::Add(LabelTemplate sheet) {
  // The first of two templates of one name is the one found.
  if (index_.emplace(NameKey(sheet.Name()), templates_.size()).second) templates_.push_back(std::move(sheet));
}

// Null when no template has the name. The pointer leads into the catalogue's own storage, so it
// must not outlive the catalogue.
const LabelTemplate* TemplateCatalogue::Find(std::string_view name) const {
  const auto found = index_.find(NameKey(name));
  return found == index_.end() ? nullptr : &templates_[found->second];
}

// Nothing is also the answer for a name the catalogue has never met, so it does not prove that a
// template exists.
std::optional<std::string> TemplateCatalogue::FaultOf(std::string_view name) const {
  const auto found = faults_.find(NameKey(name));
  if (found == faults_.end()) return std::nullopt;
  return found->second.fault;
}

namespace {

// Whether brand, part or description holds every word, case aside.
bool HoldsEveryWord(const std::vector<std::string>& words, const std::string& brand, const std::string& part,
                    const std::string& description) {
  const std::string fields[] = {AsciiLower(brand), AsciiLower(part), AsciiLower(description)};
  // No words at all match everything. Each word may be found in a different field and inside a
  // longer word: "acme" and "716" match the brand "Acme" with the part "A7160".
  return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
    const std::string lower = AsciiLower(word);
    return std::any_of(std::begin(fields), std::end(fields),
                       [&](const std::string& field) { return field.find(lower) != std::string::npos; });
  });
}

}  // namespace

std::vector<const LabelTemplate*> TemplateCatalogue::Matching(const std::vector<std::string>& words) const {
  std::vector<const LabelTemplate*> found;
  for (const LabelTemplate& sheet : templates_) {
    if (HoldsEveryWord(words, sheet.brand, sheet.part, sheet.description)) found.push_back(&sheet);
  }
  return found;
}

// An equivalent left out shares its base's message, so the same text can appear more than once.
std::vector<std::string> TemplateCatalogue::FaultsMatching(const std::vector<std::string>& words) const {
  std::vector<std::string> faults;
  for (const auto& [key, leftOut] : faults_) {
    if (HoldsEveryWord(words, leftOut.brand, leftOut.part, leftOut.description))
      faults.push_back(leftOut.fault);
  }
  return faults;
}

std::vector<std::string> TemplateCatalogue::Nearest(std::string_view name, size_t count) const {
  const std::string key = NameKey(name);
  std::vector<std::pair<size_t, size_t>> ranked;  // distance, index
  // A part number given alone is as near as the whole name of its template.
  for (size_t i = 0; i < templates_.size(); ++i) {
    // For "a7161" the name "acme a7160" is 6 edits away but its part only 1, so the template ranks
    // at 1.
    const size_t distance = std::min(EditDistance(key, NameKey(templates_[i].Name())),
                                     EditDistance(key, NameKey(templates_[i].part)));
    ranked.push_back({distance, i});
  }
  // Stable, so templates equally near stay in catalogue order.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (const auto& [distance, index] : ranked) {
    // There is no limit on distance: when count reaches the number of templates, all are returned,
    // however far off.
    if (names.size() == count) break;
    names.push_back(templates_[index].Name());
  }
  return names;
}

std::string CatalogueFolder() {
  // A folder set here is returned without a look at whether it exists; an empty value counts as
  // unset.
  if (const char* folder = std::getenv("NORVELLA_LABEL_TEMPLATES"); folder && *folder) return folder;
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  std::string first;
  for (size_t at = 0; at <= list.size();) {
    // The last entry has no colon after it, and find then gives npos, which min brings down to the
    // end of the list. In "/a:/b" the entries are cut at 0 to 2 and 3 to 5, and the next start, 6,
    // ends the loop.
    const size_t end = std::min(list.find(':', at), list.size());
    const std::string folder = list.substr(at, end - at) + kCatalogueSubfolder;
    at = end + 1;
    // Relative entries are passed over, as the XDG convention asks.
    if (folder.front() != '/') continue;
    // Remembered for when no folder exists, so that the failure to open it names a concrete path.
    // With no absolute entry the result is empty.
    if (first.empty()) first = folder;
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return folder;
  }
  return first;
}

}  // namespace norvella
