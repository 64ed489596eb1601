/*
 * Finds, enters and reports on the card folder. Because chdir changes the folder for the whole
 * process, the starting folder has to be read with CurrentFolder before EnterCardFolder runs.
 */
#include "cli/CardFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "base/Failure.h"
#include "base/VisibleText.h"
#include "cli/CommandLine.h"
#include "storage/FolderFiles.h"

namespace norvella {

std::string CurrentFolder() {
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means only that the buffer is too small, so it is doubled and tried again.
    if (errno != ERANGE) throw Failure(SystemMessage("the current folder", errno));
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

void EnterCardFolder(const std::string& folder) {
  if (folder.empty()) return;
  if (::chdir(folder.c_str()) != 0) throw Failure(SystemMessage("card folder " + VisibleText(folder), errno));
}

std::string MissingCardFileMessage() {
  struct stat status;
  // A link whose target is missing is left to the open, which names its target.
  if (::lstat(kCardFileName, &status) == 0 || errno != ENOENT) return "";
  // Stays as the wording if CurrentFolder throws, so the message is still given.
  std::string folder = "the current folder";
  try {
    folder = CurrentFolder();
  } catch (const Failure&) {
  }
  return "no card file (vant.m) in " + VisibleText(folder) +
         "; run norvella in the folder that holds your cards, or give the folder with -C DIR";
}

std::string AnchoredPrinterSetting(const char* setting, const std::string& startFolder) {
  const std::string text = setting != nullptr ? setting : "";
  // A leading '|' marks a command, which must not get a folder put before it.
  if (text.empty() || text[0] == '|') return text;
  return AnchoredPath(text, startFolder);
}

}  // namespace norvella
