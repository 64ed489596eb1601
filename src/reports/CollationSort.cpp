// The collation keys of all entries lie in one buffer, each reached by its offset, so
// that a million keys cost no allocation each; the entries are sorted as an index and
// the keys and record numbers then moved once.
#include "reports/CollationSort.h"

#include <locale.h>
#include <string.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/Cp437.h"
#include "base/Text.h"

namespace norvella {

namespace {

constexpr size_t kKeyLength = SortKeys::kKeyLength;
// Entries between two step boundaries.
constexpr int64_t kEntriesPerServe = 16384;

// The collation locale of the user, or C.UTF-8 when theirs is not installed.
class CollationLocale {
 public:
  CollationLocale() {
    locale_ = ::newlocale(LC_COLLATE_MASK, "", nullptr);
    if (locale_ == nullptr) locale_ = ::newlocale(LC_COLLATE_MASK, "C.UTF-8", nullptr);
  }
  ~CollationLocale() {
    if (locale_ != nullptr) ::freelocale(locale_);
  }
  CollationLocale(const CollationLocale&) = delete;
  CollationLocale& operator=(const CollationLocale&) = delete;

  // Appends the collation key of the UTF-8 text to `out`.
  void AppendKey(const std::string& text, std::string& out) const {
    if (locale_ == nullptr) {
      out += text;
      return;
    }
    const size_t at = out.size();
    size_t room = text.size() * 4 + 16;
    for (;;) {
      out.resize(at + room);
      const size_t needed = ::strxfrm_l(out.data() + at, text.c_str(), room, locale_);
      if (needed < room) {
        out.resize(at + needed);
        return;
      }
      room = needed + 1;
    }
  }

 private:
  locale_t locale_ = nullptr;
};

struct Entry {
  size_t begin;  // the collation key in the buffer
  size_t length;
  int64_t from;  // where the entry stands before the sort, from low
};

}  // namespace

SortOrder SortOrderNamed(std::string_view name) {
  return name == "locale" ? SortOrder::Locale : SortOrder::Bytes;
}

void SortByCollation(SortWork& work, int64_t low, int64_t high) {
  if (low >= high) return;
  const CollationLocale locale;
  const int64_t count = high - low + 1;
  std::string collation;
  std::vector<Entry> entries(static_cast<size_t>(count));
  std::string text;
  for (int64_t k = 0; k < count; ++k) {
    if (k % kEntriesPerServe == 0) work.serveEvents();
    text.clear();
    AppendCp437AsUtf8(text, TrimRightSpaces(work.keys[static_cast<size_t>(low + k)]));
    const size_t begin = collation.size();
    locale.AppendKey(text, collation);
    entries[k] = {begin, collation.size() - begin, k};
  }
  const auto before = [&](const Entry& a, const Entry& b) {
    const std::string_view keyA(collation.data() + a.begin, a.length);
    const std::string_view keyB(collation.data() + b.begin, b.length);
    if (const int order = keyA.compare(keyB); order != 0) return order < 0;
    const int bytes = std::memcmp(work.keys.Data(low + a.from), work.keys.Data(low + b.from), kKeyLength);
    if (bytes != 0) return bytes < 0;
    return work.records[low + a.from] < work.records[low + b.from];
  };
  std::sort(entries.begin(), entries.end(), before);
  work.serveEvents();

  // The keys and records in their new order, copied back over the range.
  std::vector<char> keys(static_cast<size_t>(count) * kKeyLength);
  std::vector<int64_t> records(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    std::memcpy(keys.data() + k * kKeyLength, work.keys.Data(low + entries[k].from), kKeyLength);
    records[k] = work.records[low + entries[k].from];
  }
  std::memcpy(work.keys.Data(low), keys.data(), keys.size());
  std::copy(records.begin(), records.end(), work.records.begin() + low);
}

}  // namespace norvella
