// The recovery file: the card of a form that a hang-up or a termination interrupted, kept
// as one CSV row in the form import reads, appended to "norvella-recovered.csv" in the
// card folder (the header row only when the file is new). It is written while the run
// unwinds from the wait it was in, never from a signal handler.
#pragma once

#include <cstdint>
#include <string>

#include "storage/Card.h"
#include "storage/FolderFiles.h"

namespace norvella {

// Appends the card as a row; `record` is the record the card was opened from, 0 for a new
// card (its record column is then empty). Returns the file's path; throws Failure when
// the file cannot be written, or is there and is not a regular file.
std::string AppendRecoveredCard(const std::string& folder, const Card& card, int64_t record);

// The sentence for the exit message: where the card was kept and how to bring it back, or
// why it could not be kept. Never throws.
std::string KeepInterruptedCard(const std::string& folder, const Card& card, int64_t record);

}  // namespace norvella
