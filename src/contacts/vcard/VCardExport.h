// Export to contacts programs: every live card read back as a contact (the layout rule
// in reverse) and written as vCard, either as one stream or as a folder that holds one
// .vcf file per card, named by the card's UID, as contacts folders and sync tools keep
// them. The card file is only read, never locked.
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

struct FolderMirror {
  int64_t cards = 0;    // files the folder now holds for the cards
  int64_t written = 0;  // of them, new or changed
  int64_t removed = 0;  // files of cards that are gone
};

// The name of the file that records, inside the folder, which files export wrote there.
inline constexpr const char* kMirrorRecord = ".norvella-vdir";

// Makes `folder` (created when absent) hold one file per live card, "UID.vcf". Only
// files whose content changed are written, each replaced whole (a reader sees the old
// file or the new one); files export wrote earlier for cards that are gone are removed,
// and no other file is ever touched. Throws Failure, naming the file, when the folder
// or a file cannot be written; the files already replaced stay correct. `recoveryNote`
// as for ExportVCards.
FolderMirror ExportVCardFolder(const std::string& cardPath, const std::string& folder, VCardVersion version,
                               std::string* recoveryNote = nullptr);

}  // namespace norvella
