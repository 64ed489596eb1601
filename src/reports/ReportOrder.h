// Report order: which record the directory and the label runs print at each position k
// of 1..cardCount. With sortLine 0 it is record k; with 1..8 it is sortRecords[k], after
// the compile pass has put FRONT line sortLine of every record, deleted ones included,
// into the sort arrays and QuickSort has ordered them.
#pragma once

#include <cstdint>
#include <functional>

#include "base/Random.h"
#include "reports/CollationSort.h"
#include "reports/PrintState.h"
#include "storage/CardFile.h"

namespace norvella {

// The compile pass: sortKeys[k] := FRONT line sortLine of record k (all 48 characters),
// sortRecords[k] := k, for k = 1..cardCount; the arrays grow when cardCount is larger.
void CompileSortKeys(const CardFile& cards, PrintState& print, const std::function<void()>& serveEvents);

// The compile pass and the sort for sort line 1..8, which leave the report order in
// sortRecords. The report needs only the record numbers, so the keys of a card file
// larger than the arrays' first size (48 MB for a million cards) are given back after it.
// `order` says whether the keys compare by their bytes or in the user's language.
void SortForReport(const CardFile& cards, PrintState& print, Random& random,
                   const std::function<void()>& serveEvents, SortOrder order = SortOrder::Bytes);

// The record printed at position k.
int64_t ReportRecord(const PrintState& print, int64_t k);

// Reads the card at every position 1..cardCount (the count taken once) and runs
// `printCard` for it unless it is deleted or not among print.chosenRecords; `serveEvents`
// (the step boundary that keeps the tick going) runs before every card, print.progress
// after it. Returns the cards printed. A record that is gone (the file cut short from
// outside) or cannot be read throws Failure naming it, once the cards of every position
// before it have printed.
int64_t ForEachCardInReportOrder(const CardFile& cards, const PrintState& print,
                                 const std::function<void()>& serveEvents,
                                 const std::function<void(const Card&)>& printCard);

}  // namespace norvella
