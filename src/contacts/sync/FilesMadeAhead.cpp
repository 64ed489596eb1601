// Jobs go to the workers in chunks, a few chunks at a time; the oldest chunk is waited
// for when its first file is asked for, and a new chunk starts as each one is taken.
#include "contacts/sync/FilesMadeAhead.h"

#include <algorithm>
#include <chrono>

#include "base/WorkAhead.h"
#include "contacts/CardContact.h"
#include "contacts/sync/CardIdentity.h"

namespace norvella {

namespace {

constexpr size_t kChunkSize = 512;
// One worker a chunk: four workers, some two thousand files ahead at most.
constexpr size_t kChunksAhead = 4;

}  // namespace

FilesMadeAhead::FilesMadeAhead(std::vector<FileToMake> jobs, VCardVersion version)
    : jobs_(std::move(jobs)), version_(version) {}

FilesMadeAhead::~FilesMadeAhead() {
  // A worker still reads the cards and the jobs; one never started (deferred) never will.
  for (auto& [chunk, work] : running_) {
    if (work.valid() && work.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) work.wait();
  }
}

void FilesMadeAhead::Launch() {
  const size_t first = launched_;
  const size_t end = std::min(jobs_.size(), first + kChunkSize);
  launched_ = end;
  auto chunk = std::make_shared<Chunk>(end - first);
  auto make = [this, chunk, first, end] {
    for (size_t k = first; k < end; ++k) {
      const FileToMake& job = jobs_[k];
      if (job.card == nullptr) continue;
      MadeFile& made = (*chunk)[k - first];
      const std::string_view bytes(job.card->bytes.data(), job.card->bytes.size());
      made.cardHash = ContentHash(bytes);
      if (!job.vcard) continue;
      made.content = WriteVCard(ContactFromCard(*job.card), version_, job.uid);
      made.fileHash = ContentHash(made.content);
    }
  };
  std::future<void> work = StartAhead(make);
  running_.emplace_back(std::move(chunk), std::move(work));
}

MadeFile FilesMadeAhead::Next() {
  if (next_ == taken_.size()) {
    while (running_.size() < kChunksAhead && launched_ < jobs_.size()) Launch();
    auto [chunk, work] = std::move(running_.front());
    running_.pop_front();
    work.get();
    taken_ = std::move(*chunk);
    next_ = 0;
    if (launched_ < jobs_.size()) Launch();
  }
  return std::move(taken_[next_++]);
}

}  // namespace norvella
