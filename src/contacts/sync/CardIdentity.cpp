/*
 * Draws card UIDs from the system's random source, hashes bytes, and compares two cards line by
 * line; the three share no state.
 */
#include "contacts/sync/CardIdentity.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

#include "base/Failure.h"
#include "base/Text.h"

namespace norvella {

std::string NewCardUid() {
  unsigned char bytes[16];
  size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop resumes
  // at got.
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Failure(SystemMessage("the system's random source", errno));
    }
    got += static_cast<size_t>(n);
  }
  // Version 4 goes into the high half of byte 6, the variant into the top two bits of byte 8: 0xFF
  // becomes 0x4F and 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

uint64_t ContentHash(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool IsAnotherContact(const Card& before, const Card& now) {
  if (before.Line(1) == now.Line(1)) return false;
  bool hadMore = false;
  for (int n = 2; n <= kCardLines; ++n) {
    // Skipped, since a line blank on both cards would otherwise match and pass for the same
    // contact.
    if (TrimRightSpaces(before.Line(n)).empty()) continue;
    hadMore = true;
    if (before.Line(n) == now.Line(n)) return false;
  }
  return hadMore;
}

}  // namespace norvella
