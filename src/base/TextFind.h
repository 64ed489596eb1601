// Finding a short text in a large run of bytes, as the search scan does over a block
// of records. Candidates are the places where the text's first and last bytes both
// stand, tested sixteen places at a time; only those are compared in full. The search
// that ignores case and accents works the same way on the bytes as they are: its
// candidates are the places where a code folding to the text's first and one folding
// to its last stand, compared in full through the fold table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace norvella {

// The first place in `haystack` where `text` begins, or nullptr; an empty text is
// found at the start.
const char* FindText(const char* haystack, size_t size, std::string_view text);

// A text found wherever its folded form (TextFold) stands in the folded haystack, with
// the haystack left unfolded: the places found are the places FindText finds of the
// folded text in a folded copy, without the copy.
class FoldedFind {
 public:
  explicit FoldedFind(std::string_view text);

  // The first such place in `haystack`, or nullptr; an empty text is found at the start.
  const char* In(const char* haystack, size_t size) const;

  const std::string& folded() const { return folded_; }

  // The codes that fold to one code of the folded text: one or two below 128 (a letter
  // in both cases), and whether any code from 128 on does.
  struct Codes {
    unsigned char low = 0;
    unsigned char other = 0;
    bool high = false;
  };

 private:
  std::string folded_;
  Codes first_;
  Codes last_;
  bool found_ = true;      // false when no code folds to one of the text's codes
  bool bytewise_ = false;  // when a code's folding codes do not fit Codes
};

}  // namespace norvella
