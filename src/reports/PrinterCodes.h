// The printer control codes the reports send as raw bytes inside their text. Each is a
// text so that it joins the line it belongs to; a code at the start of a line goes out
// just before the line's text.
#pragma once

namespace norvella {

constexpr char kDoubleStrikeOn[] =
    "\x1b"
    "G";
constexpr char kDoubleStrikeOff[] =
    "\x1b"
    "H";
constexpr char kDoubleWidthLine[] = "\x0e";  // ends with the line
constexpr char kCancelDoubleWidth[] = "\x14";
constexpr char kCondensedOn[] = "\x0f";
constexpr char kCondensedOff[] = "\x12";
constexpr char kFormFeed[] = "\x0c";

}  // namespace norvella
