// The files a sync writes for its cards, made on a few workers ahead of the one thread
// that writes them and the store's rows: each job is a card (its vCard made from the card
// alone, or only its hash taken), handed back in the order the jobs were given. Never
// more than a window of some thousand jobs is made and not yet taken, so the memory
// stays bounded whatever the number of cards.
#pragma once

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contacts/vcard/VCard.h"
#include "storage/Card.h"

namespace norvella {

struct FileToMake {
  const Card* card = nullptr;  // none: nothing to make
  std::string uid;
  bool vcard = false;  // its vCard is made from the card alone; else only the card's hash is taken
};

struct MadeFile {
  std::string content;    // "" unless the job's vCard was made
  uint64_t fileHash = 0;  // of content, when made
  uint64_t cardHash = 0;  // of the card's bytes, 0 without a card
};

class FilesMadeAhead {
 public:
  // The cards must stay as they are until the last job is taken.
  FilesMadeAhead(std::vector<FileToMake> jobs, VCardVersion version);
  ~FilesMadeAhead();
  FilesMadeAhead(const FilesMadeAhead&) = delete;
  FilesMadeAhead& operator=(const FilesMadeAhead&) = delete;

  // The next job's file; as many calls as jobs.
  MadeFile Next();

 private:
  using Chunk = std::vector<MadeFile>;
  void Launch();

  std::vector<FileToMake> jobs_;
  VCardVersion version_;
  size_t launched_ = 0;  // jobs handed to a worker so far
  std::deque<std::pair<std::shared_ptr<Chunk>, std::future<void>>> running_;
  Chunk taken_;  // the chunk being handed back
  size_t next_ = 0;
};

}  // namespace norvella
