#include "contacts/vcard/VCardImport.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>

#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/RegularFiles.h"
#include "base/Text.h"
#include "base/VisibleText.h"
#include "base/WorkAhead.h"
#include "contacts/ContactLayout.h"
#include "contacts/csv/CsvEncoding.h"
#include "contacts/vcard/VCard.h"
#include "contacts/vcard/VCardText.h"

namespace norvella {

namespace {

// Far more than any contacts program's export of one address book.
constexpr size_t kLongestFile = size_t{2} << 30;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// "card-2.vcf" before "card-10.vcf": digit runs compared by their value.
bool NameOrder(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      size_t iEnd = i, jEnd = j;
      while (iEnd < a.size() && IsDigit(a[iEnd])) ++iEnd;
      while (jEnd < b.size() && IsDigit(b[jEnd])) ++jEnd;
      std::string_view x(a.data() + i, iEnd - i), y(b.data() + j, jEnd - j);
      while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
      while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      i = iEnd, j = jEnd;
    } else {
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      ++i, ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

// A byte-order mark of UTF-16, or a zero byte among the first characters, which text in
// UTF-8 never holds.
bool MayBeUtf16(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
  return bytes.substr(0, 128).find('\0') != std::string_view::npos;
}

// The cards of the text go to `out` with their vCards; with `position`, the text is a
// piece of a longer one (see ReadVCardsEach), already known to be UTF-8.
void AddContacts(std::string_view bytes, const std::string& sourceName, ContactCards& out,
                 VCardPosition* position = nullptr) {
  // Only UTF-16 is converted (into a copy); UTF-8, the rule, is read where it lies.
  std::string problem;
  std::optional<std::string> decoded;
  if (position == nullptr && MayBeUtf16(bytes)) {
    decoded = CsvTextAsUtf8(std::string(bytes), problem);
    if (!decoded) {
      out.problem = VisibleText(sourceName) + ": " + problem;
      return;
    }
  }
  const std::string_view text = decoded ? std::string_view(*decoded) : bytes;
  int64_t number = position ? position->cards : 0;
  const size_t first = out.cards.size();
  std::vector<std::string> passedOver;
  size_t passedOverTold = 0;  // lines of `passedOver` already put to a card or between cards
  problem = ReadVCardsEach(
      text,
      [&](const Contact& contact, const std::vector<std::string>& leftOut) {
        ++number;
        LaidOutCard laid = LayOutContact(contact);
        laid.losses.insert(laid.losses.begin(), leftOut.begin(), leftOut.end());
        if (!contact.passedOver.empty())
          laid.losses.push_back("not on the card: " + JoinedNonEmpty(contact.passedOver, ", "));
        // The lines passed over since the last card are this card's when they name a card.
        bool linesPassedOver = false;
        for (; passedOverTold < passedOver.size(); ++passedOverTold) {
          if (passedOver[passedOverTold].starts_with("card "))
            linesPassedOver = true;
          else
            ++out.linesOutsideCards;
        }
        if (contact.fromWindows1252 &&
            std::find(out.windows1252.begin(), out.windows1252.end(), sourceName) == out.windows1252.end())
          out.windows1252.push_back(sourceName);
        if (!laid.losses.empty() || linesPassedOver) {
          out.tally.Count(laid.lostText || linesPassedOver || !leftOut.empty() || !contact.passedOver.empty(),
                          laid.nearest);
        }
        if (!laid.losses.empty()) {
          std::string name =
              contact.formattedName.empty() ? contact.given + " " + contact.family : contact.formattedName;
          out.lossLines.push_back(VisibleText(sourceName) + ": card " + std::to_string(number) + ", " +
                                  VisibleExcerpt(name) + ": " +
                                  VisibleText(JoinedNonEmpty(laid.losses, "; ")));
        }
        out.cards.push_back(laid.card);
      },
      &passedOver, position);
  out.linesOutsideCards += static_cast<int64_t>(passedOver.size() - passedOverTold);
  for (const std::string& line : passedOver) out.lossLines.push_back(VisibleText(sourceName) + ": " + line);
  if (!problem.empty()) out.problem = VisibleText(sourceName) + ": " + problem;
  // The texts go with the cards only when they pair one to one.
  const std::vector<std::string_view> texts = VCardTexts(text);
  if (out.vcards.size() == first && texts.size() == out.cards.size() - first) {
    // A card holding a property too long to keep (a picture passed over) is not kept
    // whole either: its text would be held in memory and in the store.
    for (std::string_view card : texts) {
      out.vcards.emplace_back(card.size() > kLongestVCardProperty ? std::string_view() : card);
    }
  } else if (out.vcards.size() == first && position == nullptr) {
    // A file whose texts do not pair with its cards (one nested inside another) keeps no
    // vCard; the files after it still keep theirs.
    out.vcards.resize(out.cards.size());
  }
}

// Where the text read so far may be cut so that the reader takes the pieces as it would
// the whole: just after the line end before the last BEGIN:VCARD whose line before is an
// END:VCARD, looking only at BEGIN:VCARD lines that end at or after `from` (what was
// looked at before had none). 0 when there is no such place.
size_t LastCardBoundary(std::string_view text, size_t from) {
  constexpr std::string_view kBegin = "\nBEGIN:VCARD";
  for (size_t at = text.rfind(kBegin); at != std::string_view::npos && at > 0 && at + kBegin.size() > from;
       at = text.rfind(kBegin, at - 1)) {
    size_t lineEnd = at;  // the line end before BEGIN:VCARD begins here (CR LF, CR CR LF, LF)
    while (lineEnd > 0 && text[lineEnd - 1] == '\r') --lineEnd;
    if (lineEnd == 0) continue;
    const size_t lineStart = text.find_last_of("\r\n", lineEnd - 1);
    std::string_view before = text.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
    before = before.substr(0, before.find_first_of("\r\n"));
    if (AsciiUpper(before) != "END:VCARD") continue;
    // A quoted-printable soft break ("=" at a line's end) would join the END to its line.
    const size_t previousEnd =
        text.find_last_not_of("\r\n", lineStart == std::string_view::npos ? 0 : lineStart);
    if (lineStart != std::string_view::npos && previousEnd != std::string_view::npos &&
        text[previousEnd] == '=')
      continue;
    return at + 1;
  }
  return 0;
}

// One piece of a text cut between cards, read on its own by a worker.
struct PieceRead {
  std::string text;
  ContactCards read;
  VCardPosition moved;            // its lines and cards
  std::vector<std::string> uids;  // of its vCards, when each card has one: taken by the worker
};

void TakeUids(PieceRead& piece) {
  piece.uids.clear();
  if (piece.read.vcards.size() != piece.read.cards.size()) return;
  piece.uids.reserve(piece.read.vcards.size());
  for (const std::string& vcard : piece.read.vcards) piece.uids.push_back(VCardUid(vcard));
}

}  // namespace

ContactCards CardsFromVCardPieces(const std::function<size_t(char*, size_t)>& source, std::string head,
                                  const std::string& sourceName, const VCardCardSink& take) {
  // Six pieces of half a megabyte read at once: laying out the cards is most of an
  // import's work, and the pieces in flight with their cards stay within some 25 MB.
  constexpr size_t kPieceSize = 1 << 19;
  constexpr size_t kWorkers = 6;
  ContactCards out;
  VCardPosition position;
  // Pieces are read by a few workers at once, each counting from nothing; they are taken
  // in order, and a piece whose messages would need the true line and card numbers (a
  // problem, a loss, a line passed over) is read again from where it stands.
  std::deque<std::pair<std::shared_ptr<PieceRead>, std::future<void>>> running;
  auto takeFirst = [&] {
    const std::shared_ptr<PieceRead> piece = running.front().first;
    running.front().second.get();
    running.pop_front();
    ContactCards& read = piece->read;
    if (!read.problem.empty() || !read.lossLines.empty()) {
      read = ContactCards();
      AddContacts(piece->text, sourceName, read, &position);
      TakeUids(*piece);
    } else {
      position.lines += piece->moved.lines;
      position.cards += piece->moved.cards;
    }
    out.lossLines.insert(out.lossLines.end(), read.lossLines.begin(), read.lossLines.end());
    out.tally.Add(read.tally);
    out.linesOutsideCards += read.linesOutsideCards;
    for (const std::string& name : read.windows1252) {
      if (std::find(out.windows1252.begin(), out.windows1252.end(), name) == out.windows1252.end())
        out.windows1252.push_back(name);
    }
    if (!read.problem.empty()) out.problem = read.problem;
    const bool paired = read.vcards.size() == read.cards.size();
    for (size_t k = 0; k < read.cards.size(); ++k) {
      if (paired)
        take(read.cards[k], read.vcards[k], piece->uids[k]);
      else
        take(read.cards[k], std::string_view(), std::string_view());
    }
  };
  std::string text = std::move(head);
  for (bool ended = false; !ended && out.problem.empty();) {
    const size_t had = text.size();
    text.resize(had + kPieceSize);
    const size_t got = source(text.data() + had, kPieceSize);
    text.resize(had + got);
    ended = got == 0;
    const size_t cut = ended ? text.size() : LastCardBoundary(text, had);
    // An empty text still gets its message that it holds no card.
    if (cut == 0 && !(ended && position.cards == 0 && running.empty())) continue;
    auto piece = std::make_shared<PieceRead>();
    // The whole of what was read moves instead of being copied: a single card as large as
    // a file (a picture passed over) is then held once, not twice.
    if (cut == text.size()) {
      piece->text = std::move(text);
      text.clear();
    } else {
      piece->text = text.substr(0, cut);
      text.erase(0, cut);
    }
    if (running.size() == kWorkers) takeFirst();
    auto read = [piece, &sourceName] {
      // Room for as many cards as the piece begins, so that its lists never hold twice
      // what they need while they grow.
      size_t begins = 0;
      for (size_t at = piece->text.find("BEGIN:"); at != std::string::npos;
           at = piece->text.find("BEGIN:", at + 6))
        ++begins;
      piece->read.cards.reserve(begins);
      piece->read.vcards.reserve(begins);
      AddContacts(piece->text, sourceName, piece->read, &piece->moved);
      TakeUids(*piece);
    };
    std::future<void> work = StartAhead(read);
    running.emplace_back(std::move(piece), std::move(work));
  }
  while (!running.empty() && out.problem.empty()) takeFirst();
  return out;
}

bool LooksLikeVCard(std::string_view bytes) {
  // The first piece of a file may end in half a UTF-16 character.
  std::string problem;
  const std::optional<std::string> decoded =
      CsvTextAsUtf8(std::string(bytes.substr(0, std::min<size_t>(bytes.size(), 4096) & ~size_t{1})), problem);
  std::string_view text = decoded ? std::string_view(*decoded) : bytes;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    if (!line.empty()) {
      if (line.size() != 11) return false;
      return AsciiUpper(line) == "BEGIN:VCARD";
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return false;
}

bool IsVCardTextInUtf8(std::string_view head) {
  return !MayBeUtf16(head);
}

ContactCards CardsFromVCardText(std::string_view text, const std::string& sourceName) {
  ContactCards out;
  AddContacts(text, sourceName, out);
  if (!out.problem.empty()) out.cards.clear();
  return out;
}

ContactCards CardsFromVCardFolder(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) throw Failure(SystemMessage(folder, errno));
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vcf") == 0) names.push_back(name);
  }
  if (errno != 0) throw Failure(SystemMessage(folder, errno));
  std::sort(names.begin(), names.end(), NameOrder);
  ContactCards out;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const std::string& name : names) {
    const std::string path = prefix + name;
    FileDescriptor file;
    try {
      file = OpenRegularFile(path, O_RDONLY);
    } catch (const Failure& failure) {
      out.passedOver.push_back(VisibleText(failure.what()) + "; passed over");
      continue;
    }
    if (!file) throw Failure(SystemMessage(path, errno));
    AddContacts(ReadAllFrom(file.get(), path, kLongestFile), path, out);
    if (!out.problem.empty()) {
      out.cards.clear();
      return out;
    }
  }
  if (names.empty()) out.problem = VisibleText(folder) + ": no .vcf file in the folder";
  return out;
}

}  // namespace norvella
