// Two-way sync of the cards with a vCard folder (a vdir: one .vcf file per contact, as
// vdirsyncer keeps it in step with a CardDAV server), by UID. Each contact is compared on
// both sides with its content at the last exchange (the sync store's), and the decision
// table says what to do; the changes go to the cards first (under their journal), then to
// the folder, then to the store, so that a run cut off anywhere is finished by the next.
// The same run, told to leave the cards alone, is `export --vdir`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "contacts/vcard/VCard.h"
#include "storage/Card.h"

namespace norvella {

struct SyncPaths {
  std::string cards;  // "vant.m"
  std::string list;   // "vant.d"
  std::string store;  // the sync store
};

struct SyncOptions {
  bool force = false;                        // a run that deletes more than half the cards goes ahead
  bool exportOnly = false;                   // export --vdir: the folder's changes are told, never taken in
  VCardVersion version = VCardVersion::k30;  // of every file written into the folder (vdir-version)
};

struct SyncCounts {
  int64_t contacts = 0;  // live cards with a file at the end of the run
  int64_t cardsUpdated = 0, cardsAdded = 0, cardsDeleted = 0;
  int64_t filesWritten = 0, filesAdded = 0, filesRemoved = 0;
  int64_t conflicts = 0;
  int64_t leftAlone = 0;  // export only: files changed there, not written over
};

using SyncMessage = std::function<void(const std::string&)>;

// One run. Refuses with Failure, changing nothing on either side, when the folder is
// missing or no folder (export creates it), when it holds no .vcf file while the last
// sync left files in it, and when the run would delete more than half the cards without
// `force`. What the user must hear of (a conflict, an edit that outlived a deletion, a
// store rebuilt, export leaving a changed file, a file of several contacts or over 64 MB
// left as it is, a folder followed to its new path) goes to `say`, naming the contact or
// the file. The card file is made when absent.
SyncCounts SyncVCardFolder(const SyncPaths& paths, const std::string& folder, const SyncOptions& options,
                           const SyncMessage& say);

// The other side's version of a contact changed on both sides, as the second card it is
// kept as: marked "Conflict copy: changed on both sides" on its BACK.
Card MarkedAsConflictCopy(Card card);

}  // namespace norvella
