// Dates of contacts (birthdays, anniversaries) in the forms programs and people write
// them, as vCard keeps them ("1980-05-17", or "--05-17" without a year) and as a card
// shows them ("1980-05-17", or "12 May" without a year).
#pragma once

#include <string>
#include <string_view>

namespace norvella {

// "1980-05-17", "19800517", "1980-05-17T00:00:00Z", "--05-17", "--0517", "17 May 1980",
// "17 May", "May 17, 1980", "17.05.1980", "5/17/1980" (month first, as Outlook writes
// it, unless the first number cannot be a month), and Apple's year 1604 for no year: the
// date as vCard writes it. "" for an empty placeholder ("0/0/00", "0000-00-00") and for
// a text that is no date.
std::string VCardDate(std::string_view text);

// The date as a card shows it: a full date as vCard writes it, one without a year as
// "12 May".
std::string CardDate(std::string_view vcardDate);

}  // namespace norvella
