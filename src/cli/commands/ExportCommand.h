// `norvella export`: the cards of "vant.m" in the current folder written out, read
// without the lock beside a running program: as CSV to standard output, as vCard to
// standard output, or into a vCard folder kept as a mirror of the cards. Each returns the
// exit status, 0 when done, 1 when it failed, after telling why on standard error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "contacts/vcard/VCard.h"

namespace norvella {

int ExportCommand(bool includeDeleted);

// "3.0" or "4.0" (or "" for the default, 3.0); nothing for any other text.
std::optional<VCardVersion> VCardVersionNamed(std::string_view name);

int ExportVCardCommand(VCardVersion version);
int ExportVCardFolderCommand(const std::string& folder, VCardVersion version);

CommandSpec ExportSpec();

}  // namespace norvella
