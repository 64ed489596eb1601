// A locale of the tests' own: compiled once per test process with localedef from the
// system's locale sources into a private folder, which LOCPATH then names, so that no
// test needs a locale installed on the machine.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace norvella::testing {

// The folder that holds the compiled locale `name` ("de_DE.UTF-8"), or "" when it could
// not be made. The folder is removed when the process ends.
inline std::string LocaleFolder(const std::string& name) {
  struct Folder {
    Folder() {
      char pattern[] = "/tmp/norvella-locale-XXXXXX";
      if (::mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
  };
  static const Folder made;
  const std::string& folder = made.path;
  if (folder.empty()) return "";
  const std::string target = folder + "/" + name;
  if (!std::filesystem::exists(target)) {
    const std::string language = name.substr(0, name.find('.'));
    const std::string command = "localedef -i " + language + " -f UTF-8 " + target + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(target + "/LC_COLLATE")) return "";
  }
  return folder;
}

}  // namespace norvella::testing
