// `norvella import FILE|DIR|-`: cards added to "vant.m" and "vant.d" in the current
// folder from a CSV file in the form export writes, another program's contact CSV, a
// vCard file or a folder of .vcf files; "-" is standard input. An import that finds
// problems in its input lists them (each naming its row and column, or its card and
// line) and adds nothing. Each returns the exit status, 0 when done, 1 when it failed,
// after telling why on standard error; the one summary line goes to standard output.
#pragma once

#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "contacts/CardLosses.h"

namespace norvella {

// A folder, a .vcf file or a text beginning with BEGIN:VCARD is read as vCard; any
// other file as CSV, our own or another program's contact export. `strictness` refuses
// an import in which a contact's card would lose text (or, at kLetters, have letters
// replaced by their nearest). A vCard whose UID is on a card updates that card or is
// found there already; `asNew` adds every contact as a new card.
int ImportCommand(const std::string& source, Strictness strictness = Strictness::kNone, bool asNew = false);

// Whether import should read `source` as vCard: a folder, a name ending in .vcf, or a
// text whose first line is BEGIN:VCARD (`text` is the text read, empty for a folder).
bool IsFolder(const std::string& source);
bool IsVCardSource(const std::string& source, std::string_view text);

CommandSpec ImportSpec();

}  // namespace norvella
