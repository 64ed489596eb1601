# What changed between two versions of one contact, as python3-vobject reads them: one
# line per property that is in one and not the other, "-NAME" for the first's, "+NAME"
# for the second's, sorted. A property is its group, name, parameters and value; REV,
# which every rewrite renews, is left out. Prints nothing when they hold the same.
#
#   PropertyChanges.py BEFORE AFTER
import collections
import sys

import vobject


def properties(path):
    with open(path, encoding="utf-8") as text:
        card = vobject.readOne(text.read())
    found = collections.Counter()
    for child in card.getChildren():
        if child.name.upper() == "REV":
            continue
        params = tuple(sorted((key.upper(), tuple(str(v) for v in values))
                              for key, values in child.params.items()))
        found[(child.name.upper(), (child.group or "").upper(), params, str(child.value))] += 1
    return found


before, after = properties(sys.argv[1]), properties(sys.argv[2])
lines = ["-" + key[0] for key in (before - after).elements()]
lines += ["+" + key[0] for key in (after - before).elements()]
for line in sorted(lines):
    print(line)
