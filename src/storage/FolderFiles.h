// The names of the files a card folder holds, relative to the folder: the two data
// files, the rollback journal beside the card file, the trash, the recovery file, the
// default printer file and the sync store. Every part of the program names them from here.
#pragma once

namespace norvella {

inline constexpr const char* kCardFileName = "vant.m";
inline constexpr const char* kFreeSlotFileName = "vant.d";
// The journal is named after the card file it belongs to: "vant.m-journal".
inline constexpr const char* kJournalSuffix = "-journal";
// The trash: whole cards that left the card file or never reached it, 1024 bytes each.
inline constexpr const char* kTrashFileName = "vant.t";
// The bytes of damaged trash entries taken off the trash's end or out of it, appended.
inline constexpr const char* kDamagedTrashSuffix = ".damaged";
inline constexpr const char* kRecoveryFileName = "norvella-recovered.csv";
inline constexpr const char* kDefaultPrinterFileName = "vant.prn";
// What import, export and sync remember of each card's vCard and of the folders synced.
inline constexpr const char* kSyncStoreFileName = "norvella-sync.db";

}  // namespace norvella
