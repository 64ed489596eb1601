// The cards are read in blocks and the text handed on in pieces of a quarter megabyte,
// so that the export of a large card file never holds it whole.
#include "contacts/vcard/VCardExport.h"

#include "contacts/CardContact.h"

namespace norvella {

namespace {

constexpr size_t kFlushSize = 1 << 18;

}  // namespace

int64_t ExportVCards(const std::string& cardPath, VCardVersion version, const TextSink& sink,
                     std::string* recoveryNote) {
  std::string text;
  const int64_t written = VisitCards(
      cardPath, false,
      [&](int64_t record, const Card& card) {
        text += WriteVCard(ContactFromCard(card), version, CardUid(record, card));
        if (text.size() >= kFlushSize) {
          sink(text);
          text.clear();
        }
      },
      recoveryNote);
  sink(text);
  return written;
}

}  // namespace norvella
