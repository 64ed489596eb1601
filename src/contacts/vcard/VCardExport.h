// Export to contacts programs: every live card read back as a contact (the layout rule
// in reverse) and written as one stream of vCards, each under the UID of its record and
// line 1, for a reader that keeps no sync store (the vCard folder is kept by the sync).
// The card file is only read, never locked.
#pragma once

#include <cstdint>
#include <string>

#include "contacts/csv/CardExport.h"
#include "contacts/vcard/VCard.h"

namespace norvella {

// Writes every live card of the file at `cardPath` to `sink` as vCard; returns the count.
// `recoveryNote`, when given, receives the line that reports a journal rolled back first.
int64_t ExportVCards(const std::string& cardPath, VCardVersion version, const TextSink& sink,
                     std::string* recoveryNote = nullptr);

}  // namespace norvella
