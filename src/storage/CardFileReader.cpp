// A program appending a card this very moment can show a part of it for a moment, so
// an uneven length is looked at again a few times before it counts as damage.
#include "storage/CardFileReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "base/Failure.h"
#include "base/FileCalls.h"
#include "storage/Card.h"

namespace norvella {

namespace {

int64_t WholeLength(int fd, const std::string& path) {
  int64_t length = FileLength(fd, path);
  for (int tries = 0; length % kRecordSize != 0 && tries < 20; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    length = FileLength(fd, path);
  }
  if (length % kRecordSize != 0) {
    throw Failure(path + ": its length, " + std::to_string(length) +
                  " bytes, is not a whole number of 768-byte cards");
  }
  return length;
}

}  // namespace

CardFileReader::CardFileReader(const std::string& path) : path_(path) {
  fd_ = OpenRetrying(path, O_RDONLY);
  if (fd_ < 0) throw Failure(SystemMessage(path, errno));
  try {
    count_ = WholeLength(fd_, path) / kRecordSize;
  } catch (...) {
    ::close(fd_);
    throw;
  }
}

CardFileReader::~CardFileReader() {
  ::close(fd_);
}

int64_t CardFileReader::ReadBlock(int64_t first, int64_t count, char* buffer) const {
  if (first < 1 || count <= 0) return 0;
  const size_t got =
      ReadAt(fd_, buffer, static_cast<size_t>(count) * kRecordSize, (first - 1) * kRecordSize, path_);
  return static_cast<int64_t>(got / kRecordSize);
}

}  // namespace norvella
