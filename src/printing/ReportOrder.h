// Report order: which record the directory and the label runs print at each position k
// of 1..cardCount. With sortLine 0 it is record k; with 1..8 it is sortRecords[k], after
// the compile pass has put FRONT line sortLine of every record, deleted ones included,
// into the sort arrays and QuickSort has ordered them.
#pragma once

#include <cstdint>
#include <functional>

#include "base/Random.h"
#include "program/PrintState.h"
#include "storage/CardSaving.h"

namespace norvella {

// The compile pass: sortKeys[k] := FRONT line sortLine of record k (all 48 characters),
// sortRecords[k] := k, for k = 1..cardCount; the arrays grow when cardCount is larger.
// Leaves currentCard holding the last record and currentRecord at cardCount + 1.
void CompileSortKeys(CardState& cards, PrintState& print, const std::function<void()>& serveEvents);

// The compile pass and the sort for sort line 1..8, which leave the report order in
// sortRecords. The report needs only the record numbers, so the keys of a card file
// larger than the arrays' first size (48 MB for a million cards) are given back after it.
void SortForReport(CardState& cards, PrintState& print, Random& random,
                   const std::function<void()>& serveEvents);

// The record printed at position k.
int64_t ReportRecord(const PrintState& print, int64_t k);

// Reads the card at every position 1..cardCount (taken once) into currentCard and runs
// `printCard` for it unless it is deleted; `serveEvents` (the step boundary that keeps the
// tick going) runs before every card. Leaves
// currentRecord at cardCount + 1.
void ForEachCardInReportOrder(CardState& cards, const PrintState& print,
                              const std::function<void()>& serveEvents,
                              const std::function<void()>& printCard);

}  // namespace norvella
