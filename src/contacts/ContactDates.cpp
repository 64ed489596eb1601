/*
 * Reads a date by trying the numeric forms first and the English month words second; both ways end
 * in Written, the one place where month and day are checked and the form with or without a year is
 * chosen. An empty string means "no date" at each step, so a refusal by NumericDate is what sends
 * VCardDate on to WordDate. CardDate goes on from the vCard form to the card's and rewrites only a
 * date without a year.
 */
#include "contacts/ContactDates.h"

#include <cstdio>
#include <vector>

#include "base/Text.h"

namespace norvella {

namespace {

// Apple's phones write a date without a year in this year.
constexpr int kNoYear = 1604;

constexpr const char* kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                   "july",    "august",   "september", "october", "november", "december"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The number a run of up to four digits stands for, or -1.
int Number(std::string_view text) {
  // Four digits at most keep n within 9999, so the sum cannot overflow. An empty part, as in
  // "5//80", gives -1 too.
  if (!AllDigits(text) || text.size() > 4) return -1;
  int n = 0;
  for (char c : text) n = n * 10 + (c - '0');
  return n;
}

// 1..12 for a month's English name or its first three letters, else 0.
int MonthNamed(std::string word) {
  word = AsciiLower(word);
  while (!word.empty() && (word.back() == '.' || word.back() == ',')) word.pop_back();
  for (int m = 0; m < 12; ++m) {
    const std::string name = kMonths[m];
    if (word == name || (word.size() == 3 && name.compare(0, 3, word) == 0)) return m + 1;
  }
  return 0;
}

// A year of two digits is of this century when it is not past this one's, else the last.
int FullYear(int year, size_t digits) {
  // The digit count comes from the text because the number alone no longer shows it: "30" gives
  // 2030, "31" gives 1931, and "1980" stays as it is.
  if (digits != 2) return year;
  return year <= 30 ? 2000 + year : 1900 + year;
}

// Gives "" for a month or day out of range, the -1 of Number included. February has 29 days here
// whatever the year, so "--02-29" is kept. Year 0 and kNoYear both lead to the form without a
// year.
std::string Written(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return "";
  char text[32];
  if (year > 0 && year != kNoYear) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  } else {
    std::snprintf(text, sizeof text, "--%02d-%02d", month, day);
  }
  return text;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// "1980-05-17", "--05-17", "--0517", "19800517".
std::string NumericDate(std::string_view text) {
  if (text.size() == 8 && AllDigits(text))
    return Written(Number(text.substr(0, 4)), Number(text.substr(4, 2)), Number(text.substr(6, 2)));
  if (text.starts_with("--")) {
    text.remove_prefix(2);
    if (text.size() == 4 && AllDigits(text))
      return Written(0, Number(text.substr(0, 2)), Number(text.substr(2)));
    if (text.size() == 5 && text[2] == '-')
      return Written(0, Number(text.substr(0, 2)), Number(text.substr(3)));
    return "";
  }
  for (char separator : {'-', '.', '/'}) {
    const std::vector<std::string_view> parts = Split(text, separator);
    if (parts.size() != 3) continue;
    const int a = Number(parts[0]), b = Number(parts[1]), c = Number(parts[2]);
    if (a < 0 || b < 0 || c < 0) return "";
    if (separator == '-' && parts[0].size() == 4) return Written(a, b, c);     // year first
    if (separator == '.') return Written(FullYear(c, parts[2].size()), b, a);  // day first
    // "5/6/80" is 6 May 1980, while "13/5/80" is 13 May 1980.
    if (separator == '/') {
      // Month first, as Outlook writes it, unless the first cannot be a month.
      return a > 12 ? Written(FullYear(c, parts[2].size()), b, a)
                    : Written(FullYear(c, parts[2].size()), a, b);
    }
  }
  return "";
}

// "17 May 1980", "17 May", "May 17, 1980", "May 17".
std::string WordDate(std::string_view text) {
  std::vector<std::string> words;
  for (std::string_view part : Split(text, ' ')) {
    if (!part.empty()) words.emplace_back(part);
  }
  if (words.size() < 2 || words.size() > 3) return "";
  std::string dayWord = words[0], monthWord = words[1];
  // "May 17, 1980" arrives with the month first; after the swap dayWord is "17,", which loses its
  // comma below before Number reads it.
  if (MonthNamed(words[0]) != 0) std::swap(dayWord, monthWord);
  while (!dayWord.empty() && (dayWord.back() == '.' || dayWord.back() == ',')) dayWord.pop_back();
  const int month = MonthNamed(monthWord);
  const int day = Number(dayWord);
  const int year = words.size() == 3 ? Number(words[2]) : 0;
  // Year 0 is accepted only when there is no third word, where it stands for a date without a
  // year.
  if (month == 0 || day < 1 || year < 0 || (words.size() == 3 && year == 0)) return "";
  return Written(year, month, day);
}

}  // namespace

std::string VCardDate(std::string_view text) {
  text = TrimSpaces(text);
  // The shortest date that can stand before a time is "--0517", six characters, so a T further
  // left is not taken for the start of a time.
  if (const size_t time = text.find('T'); time != std::string_view::npos && time >= 6)
    text = text.substr(0, time);
  if (text.empty()) return "";
  const std::string numeric = NumericDate(text);
  return numeric.empty() ? WordDate(text) : numeric;
}

// "--05-07" becomes "7 May", without the leading zero; whatever does not have this shape is
// returned unchanged.
std::string CardDate(std::string_view vcardDate) {
  if (vcardDate.size() == 7 && vcardDate.starts_with("--")) {
    const int month = Number(vcardDate.substr(2, 2));
    const int day = Number(vcardDate.substr(5, 2));
    if (month >= 1 && month <= 12 && day >= 1) return std::to_string(day) + " " + kMonthNames[month - 1];
  }
  return std::string(vcardDate);
}

}  // namespace norvella
