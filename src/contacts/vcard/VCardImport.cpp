#include "contacts/vcard/VCardImport.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/RegularFiles.h"
#include "base/Text.h"
#include "base/VisibleText.h"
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

void AddContacts(std::string_view bytes, const std::string& sourceName, ContactCards& out) {
  // Only UTF-16 is converted (into a copy); UTF-8, the rule, is read where it lies.
  std::string problem;
  std::optional<std::string> decoded;
  if (MayBeUtf16(bytes)) {
    decoded = CsvTextAsUtf8(std::string(bytes), problem);
    if (!decoded) {
      out.problem = VisibleText(sourceName) + ": " + problem;
      return;
    }
  }
  const std::string_view text = decoded ? std::string_view(*decoded) : bytes;
  int64_t number = 0;
  const size_t first = out.cards.size();
  std::vector<std::string> passedOver;
  problem = ReadVCardsEach(
      text,
      [&](const Contact& contact, const std::vector<std::string>& leftOut) {
        ++number;
        LaidOutCard laid = LayOutContact(contact);
        laid.losses.insert(laid.losses.begin(), leftOut.begin(), leftOut.end());
        if (!contact.passedOver.empty())
          laid.losses.push_back("not on the card: " + JoinedNonEmpty(contact.passedOver, ", "));
        if (!laid.losses.empty()) {
          std::string name =
              contact.formattedName.empty() ? contact.given + " " + contact.family : contact.formattedName;
          out.lossLines.push_back(VisibleText(sourceName) + ": card " + std::to_string(number) + ", " +
                                  VisibleExcerpt(name) + ": " +
                                  VisibleText(JoinedNonEmpty(laid.losses, "; ")));
        }
        out.cards.push_back(laid.card);
      },
      &passedOver);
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
  }
}

}  // namespace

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
