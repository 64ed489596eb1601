#include "contacts/sync/CardLineMatch.h"

#include <algorithm>
#include <vector>

#include "base/Text.h"

namespace norvella {

std::string TrimmedLine(const Card& card, int n) {
  return std::string(TrimRightSpaces(card.Line(n)));
}

LineMatching MatchCardLines(const Card& then, const Card& now) {
  LineMatching m;
  for (int first : {1, 9}) {
    std::vector<int> a, b;
    for (int n = first; n < first + 8; ++n) {
      if (!TrimmedLine(then, n).empty()) a.push_back(n);
      if (!TrimmedLine(now, n).empty()) b.push_back(n);
    }
    // The longest common run, from the end.
    std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = a.size(); i-- > 0;) {
      for (size_t j = b.size(); j-- > 0;) {
        lcs[i][j] = TrimmedLine(then, a[i]) == TrimmedLine(now, b[j])
                        ? lcs[i + 1][j + 1] + 1
                        : std::max(lcs[i + 1][j], lcs[i][j + 1]);
      }
    }
    size_t i = 0, j = 0;
    std::vector<int> gone, added;
    auto pairRun = [&]() {
      const size_t both = std::min(gone.size(), added.size());
      for (size_t k = 0; k < both; ++k) {
        m.from[added[k]] = gone[k], m.to[gone[k]] = added[k], m.edited[added[k]] = true;
      }
      gone.clear(), added.clear();
    };
    while (i < a.size() || j < b.size()) {
      if (i < a.size() && j < b.size() && TrimmedLine(then, a[i]) == TrimmedLine(now, b[j])) {
        pairRun();
        m.from[b[j]] = a[i], m.to[a[i]] = b[j];
        ++i, ++j;
      } else if (j == b.size() || (i < a.size() && lcs[i + 1][j] >= lcs[i][j + 1])) {
        gone.push_back(a[i++]);
      } else {
        added.push_back(b[j++]);
      }
    }
    pairRun();
  }
  // A line moved to the other side, or past others, is still the same line: it takes a
  // line then that is free, or that was paired by place alone with an edit (which then
  // is a new line). Each pass finds more lines the same, so the passes end.
  for (bool moved = true; moved;) {
    moved = false;
    for (int n = 1; n <= kCardLines; ++n) {
      if (m.from[n] != 0 && !m.edited[n]) continue;
      for (int o = 1; o <= kCardLines; ++o) {
        const int partner = m.to[o];
        if (partner == n || (partner != 0 && !m.edited[partner]) || TrimmedLine(then, o).empty() ||
            TrimmedLine(then, o) != TrimmedLine(now, n))
          continue;
        if (partner != 0) m.from[partner] = 0, m.edited[partner] = false;
        if (m.from[n] != 0) m.to[m.from[n]] = 0;
        m.from[n] = o, m.to[o] = n, m.edited[n] = false;
        moved = true;
        break;
      }
    }
  }
  return m;
}

}  // namespace norvella
