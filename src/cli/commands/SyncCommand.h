// `norvella sync DIR`: the cards and a vCard folder (a vdir, kept in step with a CardDAV
// server by vdirsyncer) brought in step both ways, by UID, with the sync store in the
// card folder remembering the last exchange. Returns the exit status: 0 when done, 1
// when refused or failed, after telling why on standard error; the summary goes to
// standard output.
#pragma once

#include <string>

#include "cli/CommandLine.h"
#include "contacts/vcard/VCard.h"

namespace norvella {

// The version of the files sync and export --vdir write into a folder: the vdir-version
// setting (3.0 unless it says 4.0; the settings refuse any other value).
VCardVersion VdirVersion();

int SyncCommand(const std::string& folder, bool force);

CommandSpec SyncSpec();

}  // namespace norvella
