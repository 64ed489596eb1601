// A vCard text turned into another version's syntax with every property kept: the lines
// unfolded, quoted-printable and charsets decoded to UTF-8, 2.1's bare parameters named
// TYPE, pictures and keys as the version carries binary data, escapes as it reads them,
// and each line ended by CR LF and folded at 75 bytes. A line that needs no change stays
// byte for byte (save its line end), so a card already in the version is left as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "contacts/vcard/VCard.h"

namespace norvella {

enum class VCardSyntax { k21, k30, k40 };

// The version the card says it is in; 3.0 when it names none, as the reader takes it.
VCardSyntax VCardSyntaxOf(std::string_view card);

// The card (BEGIN:VCARD to END:VCARD) in `version`. A line that is no valid content line
// (see IsValidVCardLine), which the reader passes over and other readers refuse, is left out.
std::string ConvertVCard(std::string_view card, VCardVersion version);

// Whether a logical line is a content line every reader takes: a name (after a group
// perhaps) of letters, digits and "-", then its parameters and a colon before the value.
bool IsValidVCardLine(std::string_view logical);

// The card without its content lines that are not valid ones (a name with a "/" or "_",
// no colon), which some readers refuse the whole file for; each left out is named in
// TakeLeftOutVCardLines. PROFILE, which says only that the card is one, goes too,
// unnamed. Every line is ended by CR LF; the card as it is when it was already so.
std::string ValidVCardLinesOnly(std::string_view card);

// The names of the lines left out of the vCards written since the last call (by
// ConvertVCard and ValidVCardLinesOnly, on any thread), each once, in the order met.
std::vector<std::string> TakeLeftOutVCardLines();

// Content lines as WriteVCard writes them in 3.0, in 2.1's syntax, for properties written
// afresh into a card kept as 2.1: bare type parameters, commas unescaped, line breaks and
// letters beyond ASCII as QUOTED-PRINTABLE in UTF-8. They hold text only, never a picture.
std::string VCardLinesIn21(std::string_view lines);

}  // namespace norvella
