// Messages go to standard error as "norvella: what: why"; outside text in them (file
// names, contact names, property values) is shown with its control characters visible.
// The one summary line goes to standard output.
#include "cli/commands/VCardCommands.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/VisibleText.h"
#include "contacts/vcard/VCardExport.h"
#include "contacts/vcard/VCardImport.h"
#include "storage/CardAdding.h"
#include "storage/FolderFiles.h"

namespace norvella {

namespace {

// The sink ExportVCards writes through; it goes straight to the descriptor, past stdio's buffer.
void WriteToStandardOutput(std::string_view text) {
  WriteAll(STDOUT_FILENO, text, "standard output");
}

// Only 1 takes the singular: "1 card", but "0 cards".
std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The shared end of both imports. Each refusal returns before AddCards, so a source with a
// problem, or with losses under --strict, leaves the card file as it was. A Failure from AddCards
// goes up to the caller, which reports it.
int AddContactCards(const ContactCards& read, bool strict) {
  if (!read.problem.empty()) {
    std::fprintf(stderr, "norvella: %s\n", read.problem.c_str());
    std::fprintf(stderr, "norvella: nothing was imported\n");
    return 1;
  }
  // Losses are listed with or without `strict`, so a refused import also names the cards that
  // caused it.
  for (const std::string& line : read.lossLines) std::fprintf(stderr, "norvella: %s\n", line.c_str());
  if (strict && !read.lossLines.empty()) {
    std::fprintf(stderr, "norvella: nothing was imported: with --strict, no card may lose text (%s)\n",
                 Plural(static_cast<int64_t>(read.lossLines.size()), "card would", "cards would").c_str());
    return 1;
  }
  const AddedCards added = AddCards(read.cards, kCardFileName, kFreeSlotFileName);
  // Records not put into freed places were appended: 5 records with 2 into freed ones leave 3,
  // told as "5 cards imported: 2 into freed records, 3 added at the end".
  const int64_t appended = static_cast<int64_t>(added.records.size()) - added.intoFreed;
  std::string lost;
  if (!read.lossLines.empty()) {
    lost = "; " + Plural(static_cast<int64_t>(read.lossLines.size()), "card", "cards") +
           " lost text (listed above)";
  }
  std::printf("%s imported: %s, %lld added at the end%s\n",
              Plural(static_cast<int64_t>(added.records.size()), "card", "cards").c_str(),
              Plural(added.intoFreed, "into a freed record", "into freed records").c_str(),
              static_cast<long long>(appended), lost.c_str());
  return 0;
}

// `what` is an optional second line on the outcome; null leaves it out.
int Failed(const Failure& failure, const char* what) {
  std::fprintf(stderr, "norvella: %s\n", failure.what());
  if (what != nullptr) std::fprintf(stderr, "norvella: %s\n", what);
  return 1;
}

}  // namespace

// Compared exactly, so "3" and "4" are accepted as short forms but "4.00" gives nothing.
std::optional<VCardVersion> VCardVersionNamed(std::string_view name) {
  if (name.empty() || name == "3.0" || name == "3") return VCardVersion::k30;
  if (name == "4.0" || name == "4") return VCardVersion::k40;
  return std::nullopt;
}

int ExportVCardCommand(VCardVersion version) {
  try {
    std::string note;
    ExportVCards(kCardFileName, version, WriteToStandardOutput, &note);
    // The note goes to standard error because standard output carries the vCards themselves.
    if (!note.empty()) std::fprintf(stderr, "norvella: %s\n", note.c_str());
    return 0;
  } catch (const Failure& failure) {
    return Failed(failure, nullptr);
  }
}

// SIGXFSZ is ignored so that a write beyond the file size limit fails with an error instead of
// killing the process; the setting lasts after the return.
int ExportVCardFolderCommand(const std::string& folder, VCardVersion version) {
  ::signal(SIGXFSZ, SIG_IGN);
  try {
    std::string note;
    const FolderMirror mirror = ExportVCardFolder(kCardFileName, folder, version, &note);
    if (!note.empty()) std::fprintf(stderr, "norvella: %s\n", note.c_str());
    // Unchanged is what remains of the cards after those written: 5 cards with 2 written give 3.
    // Removed is a count of its own.
    std::printf("%s in %s: %lld written, %lld unchanged, %lld removed\n",
                Plural(mirror.cards, "card", "cards").c_str(), VisibleText(folder).c_str(),
                static_cast<long long>(mirror.written), static_cast<long long>(mirror.cards - mirror.written),
                static_cast<long long>(mirror.removed));
    return 0;
  } catch (const Failure& failure) {
    return Failed(failure, nullptr);
  }
}

// "-" is never a folder, even if one has that name. A path that stat fails on gives false, and a
// symbolic link to a folder counts as one.
bool IsFolder(const std::string& source) {
  struct stat status {};
  return source != "-" && ::stat(source.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The name must be longer than the ending, so a bare ".vcf" does not pass by name. Only the
// all-lower and all-upper endings count; "a.Vcf" is left to its text.
bool IsVCardSource(const std::string& source, std::string_view text) {
  const bool vcfName = source.size() > 4 && (source.compare(source.size() - 4, 4, ".vcf") == 0 ||
                                             source.compare(source.size() - 4, 4, ".VCF") == 0);
  return vcfName || LooksLikeVCard(text);
}

// The try covers both reading the folder and adding the cards, so a Failure in either ends with
// "nothing was imported" and status 1.
int ImportVCardFolderCommand(const std::string& folder, bool strict) {
  ::signal(SIGXFSZ, SIG_IGN);
  try {
    return AddContactCards(CardsFromVCardFolder(folder), strict);
  } catch (const Failure& failure) {
    return Failed(failure, "nothing was imported");
  }
}

// Differs from the folder import only in its reader; strictness, messages and status are the same.
int ImportVCardTextCommand(std::string_view text, const std::string& name, bool strict) {
  ::signal(SIGXFSZ, SIG_IGN);
  try {
    return AddContactCards(CardsFromVCardText(text, name), strict);
  } catch (const Failure& failure) {
    return Failed(failure, "nothing was imported");
  }
}

}  // namespace norvella
