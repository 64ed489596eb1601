// The command-line face of export and import: both work on "vant.m" and "vant.d" in the
// current folder. Export writes CSV to standard output; import reads it from a file or,
// for "-", from standard input. Each returns the exit status, 0 when done, 1 when it
// failed, after telling why on standard error.
#pragma once

#include <string>

namespace norvella {

int ExportCommand(bool includeDeleted);
// A folder, a .vcf file or a text beginning with BEGIN:VCARD is read as vCard; any
// other file as CSV, our own or another program's contact export. `strict` refuses an
// import in which a contact's card would lose text.
int ImportCommand(const std::string& source, bool strict = false);

}  // namespace norvella
