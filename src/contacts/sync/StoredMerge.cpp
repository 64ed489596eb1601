// The note is three of the store's numbers: the two records and the hash of the card
// merged away, which tells whether that card has left its record since.
#include "contacts/sync/StoredMerge.h"

#include <map>
#include <set>

#include "base/Text.h"
#include "contacts/CardContact.h"
#include "contacts/CardDuplicates.h"
#include "contacts/sync/CardIdentity.h"
#include "contacts/vcard/VCardConversion.h"
#include "contacts/vcard/VCardProperty.h"
#include "contacts/vcard/VCardText.h"

namespace norvella {

namespace {

constexpr const char* kMergeInto = "merge_into";
constexpr const char* kMergeFrom = "merge_from";
constexpr const char* kMergeFromHash = "merge_from_hash";

std::string BytesOf(const Card& card) {
  return std::string(card.bytes.data(), card.bytes.size());
}

Card CardOfBytes(const std::string& bytes) {
  Card card;
  if (bytes.size() == card.bytes.size()) std::copy(bytes.begin(), bytes.end(), card.bytes.begin());
  return card;
}

bool IsSingular(const std::string& name) {
  static const std::set<std::string> kSingular = {"BEGIN",  "END",   "VERSION",     "UID",        "REV",
                                                  "PRODID", "N",     "FN",          "KIND",       "BDAY",
                                                  "GENDER", "PHOTO", "ANNIVERSARY", "SORT-STRING"};
  return kSingular.count(name) != 0;
}

// What only the first vCard says, whether it says it or not: the UID is its card's for
// life, and the version and revision are the writer's.
bool IsOwn(const std::string& name) {
  return name == "BEGIN" || name == "END" || name == "VERSION" || name == "UID" || name == "REV" ||
         name == "PRODID";
}

// What two properties are compared by: the name and the value, small letters without
// spaces; a telephone number by its digits.
std::string PropertyKey(const VCardContentLine& line) {
  const std::optional<VCardProperty> property = SplitVCardLine(UnfoldedVCardLine(line.raw));
  if (!property) return line.name + ":" + std::string(line.raw);
  std::string value;
  for (char c : AsciiLower(property->value)) {
    if (c != ' ' && c != '\t') value += c;
  }
  if (line.name == "TEL") {
    const std::string digits = PhoneKey(property->value);
    if (!digits.empty()) value = digits;
  }
  return line.name + ":" + value;
}

// "item1" of "item1.TEL;TYPE=CELL:..." (as written), "" for a line without a group.
std::string_view GroupOf(std::string_view raw) {
  const size_t end = raw.find_first_of(":;");
  const size_t dot = raw.substr(0, end).find('.');
  return dot == std::string_view::npos ? std::string_view() : raw.substr(0, dot);
}

void ClearNote(SyncStore& store) {
  store.PutNumber(kMergeInto, 0);
  store.PutNumber(kMergeFrom, 0);
  store.PutNumber(kMergeFromHash, 0);
}

// The rows of the two records, their bytes and vCards loaded; nothing for a record no
// row holds.
struct MergedRows {
  std::optional<StoredCard> into, from;
};
MergedRows RowsOf(SyncStore& store, int64_t into, int64_t from) {
  MergedRows rows;
  for (auto& [uid, card] : store.Cards()) {
    if (card.record == into) rows.into = card;
    if (card.record == from) rows.from = card;
  }
  if (rows.into) store.Load(*rows.into);
  if (rows.from) store.Load(*rows.from);
  return rows;
}

std::string VCardOfRow(const StoredCard& row) {
  if (!row.vcard.empty()) return row.vcard;
  return WriteVCard(ContactFromCard(CardOfBytes(row.card)), VCardVersion::k30, row.uid);
}

}  // namespace

std::string UnionOfVCards(std::string_view base, std::string_view other) {
  const VCardSyntax syntax = VCardSyntaxOf(base);
  const VCardVersion version = syntax == VCardSyntax::k40 ? VCardVersion::k40 : VCardVersion::k30;
  const std::string ours = syntax == VCardSyntax::k21 ? ConvertVCard(base, version) : std::string(base);
  const std::string theirs = VCardSyntaxOf(other) == syntax && syntax != VCardSyntax::k21
                                 ? std::string(other)
                                 : ConvertVCard(other, version);
  const std::vector<VCardContentLine> lines = VCardContentLines(ours);
  std::set<std::string> names, keys, groups;
  for (const VCardContentLine& line : lines) {
    names.insert(line.name);
    keys.insert(PropertyKey(line));
    groups.insert(AsciiUpper(GroupOf(line.raw)));
  }
  // A group of theirs that ours has too ("item1": a number and its label) gets a name of
  // its own, so that their label never goes with our number.
  std::map<std::string, std::string> renamed;
  std::string added;
  for (const VCardContentLine& line : VCardContentLines(theirs)) {
    if (IsOwn(line.name) || (IsSingular(line.name) && names.count(line.name) != 0)) continue;
    if (!keys.insert(PropertyKey(line)).second) continue;
    names.insert(line.name);
    const std::string group(GroupOf(line.raw));
    if (!group.empty() && groups.count(AsciiUpper(group)) != 0) {
      std::string& name = renamed[AsciiUpper(group)];
      for (int n = 2; name.empty(); ++n) {
        name = group + "m" + std::to_string(n);
        if (!groups.insert(AsciiUpper(name)).second) name.clear();
      }
      added += name + std::string(line.raw.substr(group.size()));
    } else {
      added += line.raw;
    }
    if (!added.ends_with('\n')) added += "\r\n";
  }
  std::string out;
  for (const VCardContentLine& line : lines) {
    if (line.name == "END") out += added;
    out += line.raw;
    if (line.name != "END" && !out.ends_with('\n')) out += "\r\n";
  }
  return out;
}

bool NoteMerge(SyncStore& store, int64_t into, int64_t from, const Card& fromCard) {
  const MergedRows rows = RowsOf(store, into, from);
  if (!rows.into && !rows.from) return false;
  store.Begin();
  store.PutNumber(kMergeInto, into);
  store.PutNumber(kMergeFrom, from);
  store.PutNumber(kMergeFromHash, static_cast<int64_t>(ContentHash(BytesOf(fromCard))));
  store.Commit();
  return true;
}

void FinishMerge(SyncStore& store, int64_t into, const Card& merged, int64_t from,
                 const std::optional<Card>& fromCard) {
  const MergedRows rows = RowsOf(store, into, from);
  store.Begin();
  if (rows.into || rows.from) {
    std::string theirs = rows.from  ? VCardOfRow(*rows.from)
                         : fromCard ? WriteVCard(ContactFromCard(*fromCard), VCardVersion::k30, "")
                                    : "";
    StoredCard row{.uid = rows.into ? rows.into->uid : NewCardUid(),
                   .record = into,
                   .card = BytesOf(merged),
                   .vcard = ""};
    // A card the store never exchanged has no vCard of its own yet: the merged card's,
    // which holds its lines and those it took over.
    const std::string ours =
        rows.into ? VCardOfRow(*rows.into) : WriteVCard(ContactFromCard(merged), VCardVersion::k30, row.uid);
    row.vcard = theirs.empty() ? ours : UnionOfVCards(ours, theirs);
    if (rows.into || !store.AddCard(row)) store.PutCard(row);
    if (rows.from) store.LeaveRecord(from);
  }
  ClearNote(store);
  store.Commit();
}

bool FinishLeftMerge(SyncStore& store, const std::function<std::optional<Card>(int64_t record)>& cardAt) {
  const int64_t into = store.Number(kMergeInto);
  if (into == 0) return false;
  const int64_t from = store.Number(kMergeFrom);
  const uint64_t fromHash = static_cast<uint64_t>(store.Number(kMergeFromHash));
  const std::optional<Card> fromNow = cardAt(from);
  const std::optional<Card> intoNow = cardAt(into);
  if (intoNow && (!fromNow || ContentHash(BytesOf(*fromNow)) != fromHash)) {
    FinishMerge(store, into, *intoNow, from, std::nullopt);
  } else {
    store.Begin();
    ClearNote(store);
    store.Commit();
  }
  return true;
}

}  // namespace norvella
