// The command-line face of vCard export and import, beside the CSV one: each returns
// the exit status, 0 when done, 1 when it failed, after telling why on standard error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "contacts/vcard/VCard.h"

namespace norvella {

// "3.0" or "4.0" (or "" for the default, 3.0); nothing for any other text.
std::optional<VCardVersion> VCardVersionNamed(std::string_view name);

int ExportVCardCommand(VCardVersion version);
int ExportVCardFolderCommand(const std::string& folder, VCardVersion version);

// Whether import should read `source` as vCard: a folder, a name ending in .vcf, or a
// text whose first line is BEGIN:VCARD (`text` is the text read, empty for a folder).
bool IsFolder(const std::string& source);
bool IsVCardSource(const std::string& source, std::string_view text);

// Import of a folder of .vcf files, or of vCard text read from `name`. With `strict`,
// a card that would lose text refuses the whole import.
int ImportVCardFolderCommand(const std::string& folder, bool strict);
int ImportVCardTextCommand(std::string_view text, const std::string& name, bool strict);

}  // namespace norvella
