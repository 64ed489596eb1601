// A vCard text as it was written, not decoded: its cards each as the run of physical
// lines from BEGIN:VCARD to END:VCARD, and a card's content lines (a line and its folded
// continuations) with the property name of each. What keeps a contact's own vCard
// across exchanges works on these, so that every line it does not rewrite stays byte
// for byte as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norvella {

// Whether a content line (its logical line) opens a vCard inside its card, as vCard 2.1
// writes an AGENT: "AGENT:" with the agent's own vCard from the next line to its
// END:VCARD (kNext), or "AGENT:BEGIN:VCARD" (kOpened). The nested card is part of the
// AGENT property, never a card of the text.
enum class NestedVCard { kNone, kNext, kOpened };
NestedVCard OpensNestedVCard(std::string_view line);

// The cards of the text in order, each from its BEGIN line to the line end of its END
// line; text outside the cards is left out.
std::vector<std::string_view> VCardTexts(std::string_view text);

struct VCardContentLine {
  std::string name;      // upper case, without its group: "TEL" for "item1.tel;type=cell:..."
  std::string_view raw;  // the physical lines with their line ends
};

// The content lines of one card, BEGIN and END included; an AGENT's nested vCard is
// part of the AGENT's content line.
std::vector<VCardContentLine> VCardContentLines(std::string_view card);

// The physical lines of the text without their line ends.
std::vector<std::string_view> VCardPhysicalLines(std::string_view text);

// The content line as one logical line, without its line end: each fold's line end and
// the space or tab after it removed, and each quoted-printable soft break's '=' and line end.
std::string UnfoldedVCardLine(std::string_view raw);

// Appends the logical line folded so that no physical line is longer than 75 bytes and
// no UTF-8 character is cut, each ended by CR LF.
void AppendFoldedVCardLine(std::string& out, std::string_view line);

// The card's UID as written (the value after the colon, unfolded), or "".
std::string VCardUid(std::string_view card);

}  // namespace norvella
