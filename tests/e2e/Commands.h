// Helpers for end-to-end tests of the command-line commands: a private folder, and a
// shell command run in it with the program's output and exit status captured.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "e2e/Tmux.h"

namespace norvella::e2e {

class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/norvella-exchange-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a shell command in `folder`, with NORVELLA standing for the program. Its settings
// folder is one that cannot hold a settings file, so that no user's settings name a card
// folder or a printer for it.
inline Outcome RunIn(const std::string& folder, const std::string& command) {
  Folder capture;
  const std::string line = "cd " + Quote(folder) + " && NORVELLA=" + Quote(Binary()) +
                           " && export XDG_CONFIG_HOME=/dev/null && { " + command + "; } >" +
                           Quote(capture.File("out")) + " 2>" + Quote(capture.File("err")) + " </dev/null";
  const int status = std::system(("sh -c " + Quote(line)).c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = ReadFile(capture.File("out"));
  outcome.err = ReadFile(capture.File("err"));
  return outcome;
}

}  // namespace norvella::e2e
