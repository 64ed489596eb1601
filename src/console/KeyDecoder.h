// Turns the bytes a terminal sends into key strings. It knows the union of the sequences
// common terminals send for the program's keys, whatever the terminal claims to be, plus
// the extra sequences the terminal's own description names. Bytes that end a read in the
// middle of an escape sequence or a UTF-8 character wait in `pending_` for the next read;
// a lone ESC waits there until the caller's ESC timeout says it was the ESC key, and so
// does a sequence of the description that a longer one of it begins with. How the bytes
// are split into reads never changes the keys they give.
// Greek and Cyrillic letters come as their Latin letters, spelled as import spells the
// word they stand in: the letters of the word so far are kept, and each new one spells
// the run again. A letter whose spelling the next one changes ("Θ" is "Th", but "TH"
// once a capital follows) is not held back until that next key, which would leave it
// off the screen meanwhile: it is typed at once, and when the run's spelling changes,
// take-back keys (kScanTakeBack) remove what changed and the new letters follow, as a
// typist would mend it with Backspace. A take-back is not Backspace: the line editor
// knows whether the letter it takes back found room in the field. Any other key ends
// the run.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/Face.h"

namespace norvella {

// A sequence the terminal's description says one key sends, and that key.
struct ExtraKey {
  std::string bytes;
  KeyString key;
};

class KeyDecoder {
 public:
  // Extra sequences must begin with ESC and have a second byte; others are ignored, so
  // that no description can take a plain character away from typing.
  explicit KeyDecoder(std::vector<ExtraKey> extraKeys = {});

  // Decodes `bytes` after what is pending and appends every complete key to `keys`.
  void Feed(std::string_view bytes, std::deque<KeyString>& keys);

  // True while the bytes so far are ESC alone, or ESC and "[" or "O": the ESC key, maybe
  // followed by a typed character, or the start of a sequence still on its way; and while
  // they are a sequence of the description that a longer one begins with, or the rest of
  // an over-long sequence is being dropped.
  bool EscapePending() const;

  // The ESC timeout ran out: a pending ESC is the ESC key (and a "[" or "O" after it a
  // typed character), a pending sequence of the description is its key, and an over-long
  // sequence being dropped has ended. Does nothing when no ESC is pending.
  void Timeout(std::deque<KeyString>& keys);

 private:
  enum class Parse { kIncomplete, kDone };
  // Which kind of over-long sequence is being dropped as its bytes arrive.
  enum class Skip { kNone, kCsi, kSs3 };

  Parse DecodeEscape(std::string_view bytes, size_t& length, std::deque<KeyString>& keys);
  Parse DecodeUtf8(std::string_view bytes, size_t& length, std::deque<KeyString>& keys);
  void TypeWordLetter(char32_t point, std::deque<KeyString>& keys);
  bool SkipsOverlong(unsigned char byte);
  const ExtraKey* LongestExtraAtStart(std::string_view bytes) const;

  std::vector<ExtraKey> extraKeys_;
  std::string pending_;
  Skip skipping_ = Skip::kNone;
  bool waitingForLonger_ = false;  // the tail is a description's sequence a longer one begins with
  std::u32string wordRun_;         // the Greek or Cyrillic letters typed last, one after another
  std::string wordLatin_;          // the keys they were given, as the run was spelled last
  bool wordStep_ = false;          // the step just decoded was one of those letters
};

}  // namespace norvella
