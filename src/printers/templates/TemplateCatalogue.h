// The label template catalogue: the templates of every "*-templates.xml" file in one
// folder, their papers from its "paper-sizes.xml", read with libxml2 (no network, no
// entities expanded). A template given as the equivalent of another of its brand takes
// that one's sheet under its own part number.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printers/templates/LabelTemplate.h"

namespace norvella {

class TemplateCatalogue {
 public:
  // Throws Failure naming the file when a file cannot be read as XML. A template whose
  // numbers are not lengths or counts, or that is no sheet to print on (see
  // LabelTemplate::Fault), is left out, its fault kept for FaultOf.
  static TemplateCatalogue Read(const std::string& folder);

  const std::vector<LabelTemplate>& templates() const { return templates_; }
  // The template "BRAND PART", case and runs of spaces aside; nullptr when there is none.
  const LabelTemplate* Find(std::string_view name) const;
  // Why the template of that name was left out; nothing when it was not.
  std::optional<std::string> FaultOf(std::string_view name) const;
  // The templates whose brand, part or description holds every word, case aside.
  std::vector<const LabelTemplate*> Matching(const std::vector<std::string>& words) const;
  // The faults of the templates left out whose brand, part or description holds every
  // word, in name order.
  std::vector<std::string> FaultsMatching(const std::vector<std::string>& words) const;
  // Up to `count` template names nearest to `name` in spelling, nearest first.
  std::vector<std::string> Nearest(std::string_view name, size_t count) const;

 private:
  void Add(LabelTemplate sheet);

  std::vector<LabelTemplate> templates_;
  std::map<std::string, size_t> index_;  // by name, lower case
  struct LeftOut {
    std::string brand, part, description, fault;
  };
  std::map<std::string, LeftOut> faults_;  // by name, lower case
};

// The catalogue's folder: NORVELLA_LABEL_TEMPLATES when set, else the folder
// libglabels-3.0/templates in the first system data folder (XDG_DATA_DIRS, by default
// /usr/local/share:/usr/share) that has one.
std::string CatalogueFolder();

// A length as the catalogue writes it: a number and a unit (pt, in, mm, cm, pc), points
// without one.
std::optional<double> ParseLength(std::string_view text);

}  // namespace norvella
