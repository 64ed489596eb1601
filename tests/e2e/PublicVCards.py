# What became of other programs' vCards, told by readers we did not write: the fixture's
# properties as python3-vobject splits its lines, the cards as code page 437 records
# straight from vant.m, and exported vCards as vobject reads them. Prints one line per
# property that went astray, then a last line "checked: ..." with what was looked at.
#
#   placed FIXTURE CARDS LOSSES    every property on its card, or named in a loss line
#   fields FIXTURE CARDS EXPORTED  what is on the card in TEL, EMAIL, URL, ORG and ADR
#   kept FIXTURE VERSION EXPORTED  the vCards exported in VERSION, each property of the
#                                  fixture in them with its value and types
#   back FIXTURE CARDS EXPORTED    of each TEL, EMAIL, URL, BDAY, ORG, ADR, NOTE and N whose
#                                  value is on a card, how many come back in the same
#                                  property of a vCard exported from the card alone
import io
import quopri
import re
import sys
import unicodedata

import vobject
import vobject.base

# What says nothing of the contact itself: the format, the program and time of writing,
# the record's own identifiers (the UID is kept beside the card, not on it), a sort key
# made from the name, which address Outlook prints. An X-ABLabel is read with the property
# of its group (a phone's own label lands beside the number), so it is not counted alone.
STRUCTURAL = {"VERSION", "PRODID", "REV", "UID", "X-ABUID", "PROFILE", "NAME", "SOURCE", "MAILER",
              "X-GENERATOR", "SORT-STRING", "X-MS-OL-DEFAULT-POSTAL-ADDRESS", "X-ABLABEL"}
DATES = {"BDAY", "ANNIVERSARY", "X-ANNIVERSARY", "X-ABDATE", "X-MS-ANNIVERSARY",
         "X-EVOLUTION-ANNIVERSARY", "DEATHDATE"}
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September",
          "October", "November", "December"]


def Folded(text):
    """Letters and digits only, lower case, accents off: wrapping and punctuation aside."""
    text = unicodedata.normalize("NFKD", text)
    return "".join(c for c in text.lower() if c.isalnum() and not unicodedata.combining(c))


def Properties(path, keepData=False):
    """Per vCard, its properties as (NAME, params, text or None for binary data); with
    keepData, binary data as its base64 text without white space."""
    cards = []
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
        text = f.read()
    for line, number in vobject.base.getLogicalLines(io.StringIO(text), allowQP=True):
        name, params, value, group = vobject.base.parseLine(line, number)
        name = name.upper()
        flat = {p[-1].upper() for p in params} | {p[0].upper() for p in params}
        if name == "BEGIN":
            cards.append([])
            continue
        if name == "END":
            continue
        if "B" in flat or "BASE64" in flat:
            cards[-1].append((name, params, re.sub(r"\s", "", value) if keepData else None))
            continue
        if "QUOTED-PRINTABLE" in flat:
            raw = quopri.decodestring(value.encode("utf-8", "surrogateescape"))
            charset = next((p[1] for p in params if p[0].upper() == "CHARSET" and len(p) > 1), "utf-8")
            try:
                value = raw.decode(charset)
            except (UnicodeDecodeError, LookupError):
                value = raw.decode("cp1252", "replace")
        cards[-1].append((name, params, value))
    return cards


def Pieces(name, value):
    """The parts of a value a reader would look for, each a list of acceptable forms."""
    if name in DATES:
        m = re.match(r"(\d{4}|--)-?(\d\d)-?(\d\d)", value)
        if m:
            year, month, day = m.group(1), int(m.group(2)), int(m.group(3))
            forms = ["%d %s" % (day, MONTHS[month - 1])]
            if year != "--":
                forms += ["%s-%02d-%02d" % (year, month, day), "%d %s %s" % (day, MONTHS[month - 1], year)]
            return [forms]
    if name == "N":
        # The family and given names; honorifics and middle names the formatted name on
        # line 1 leaves out are forms of address, kept with the vCard beside the card.
        value = ";".join(re.split(r"(?<!\\);", value)[:2])
    pieces = []
    for part in re.split(r"(?<!\\)[;,]|\\n|\\N|\n", value):
        part = re.sub(r"\\(.)", r"\1", part).strip()
        if Folded(part):
            pieces.append([part])
    return pieces


def Cards(path):
    data = open(path, "rb").read()
    cards = []
    for at in range(0, len(data) - 767, 768):
        record = data[at:at + 768].decode("cp437")
        cards.append([record[k:k + 48].rstrip() for k in range(0, 768, 48)])
    return cards


def Placed(fixture, cardsPath, lossesPath):
    vcards, cards = Properties(fixture), Cards(cardsPath)
    losses = {}
    for line in open(lossesPath, encoding="utf-8", errors="replace"):
        m = re.search(r": card (\d+)[ ,(]", line)
        if m:
            losses.setdefault(int(m.group(1)), []).append(line)
    if len(vcards) != len(cards):
        print("%d vCards, %d cards" % (len(vcards), len(cards)))
    counts = {"placed": 0, "reported": 0, "structural": 0}
    for k, (props, card) in enumerate(zip(vcards, cards), 1):
        onCard = Folded(" ".join(card))
        told = " ".join(losses.get(k, []))
        named = set(re.findall(r"[A-Z][A-Z0-9-]+", told))
        more = sum(int(n) for n in re.findall(r" and (\d+) more", told))
        leftOut = "left out" in told
        for name, params, value in props:
            if name in STRUCTURAL:
                counts["structural"] += 1
                continue
            if name in named:
                counts["reported"] += 1
                continue
            missing, inLoss = [], False
            for forms in Pieces(name, value or ""):
                folded = [Folded(f) for f in forms]
                if any(f in onCard for f in folded):
                    continue
                # A text too long for the card is told by its start, cut short.
                if any(f[:24] in Folded(told) for f in folded):
                    inLoss = True
                    continue
                if leftOut and any(f[:24] in onCard for f in folded):
                    inLoss = True
                    continue
                missing.append(forms[0])
            if value is None:
                missing.append("(binary data)")
            # One part quoted in a loss line tells the user the property's text was cut.
            if not missing or inLoss:
                counts["reported" if inLoss else "placed"] += 1
            elif more > 0:
                more -= 1
                counts["reported"] += 1
            else:
                print("card %d: %s %r neither on the card nor reported" % (k, name, missing))
    print("checked: %d cards, %d placed, %d reported, %d structural" %
          (len(cards), counts["placed"], counts["reported"], counts["structural"]))


def Fields(fixture, cardsPath, exportedPath):
    vcards, cards = Properties(fixture), Cards(cardsPath)
    with open(exportedPath, encoding="utf-8", newline="") as f:
        exported = list(vobject.readComponents(f.read()))
    if len(exported) != len(cards):
        print("%d cards, %d exported" % (len(cards), len(exported)))
    checked = 0

    def Digits(text):
        return re.sub(r"\D", "", text)

    for k, (props, card, out) in enumerate(zip(vcards, cards, exported), 1):
        onCard = Folded(" ".join(card))
        got = {name: [str(p.value) for p in out.contents.get(name.lower(), [])]
               for name in ("TEL", "EMAIL", "URL")}
        org = " ".join(" ".join(p.value) for p in out.contents.get("org", []))
        for name, params, value in props:
            if value is None or name not in ("TEL", "EMAIL", "URL", "ORG"):
                continue
            text = re.sub(r"\\(.)", r"\1", value).strip()
            if name == "TEL":
                text = re.sub(r"^tel:", "", text)
                # A phone with no digit (Outlook's sample holds field names) is no number.
                if not Digits(text) or Digits(text) not in Digits(" ".join(card)):
                    continue
                found = any(Digits(text) == Digits(g) for g in got["TEL"])
            elif name == "ORG":
                units = [u for u in Pieces(name, value)]
                if not all(Folded(u[0]) in onCard for u in units):
                    continue
                found = all(Folded(u[0]) in Folded(org) for u in units)
            else:
                text = re.sub(r"^mailto:", "", text, flags=re.I)
                # Android's sample has an e-mail of letters alone, which is no address.
                if name == "EMAIL" and "@" not in text:
                    continue
                if Folded(text) not in onCard:
                    continue
                found = any(Folded(text) == Folded(g) for g in got[name])
            checked += 1
            if not found:
                print("card %d: %s %r is on the card but not written as %s" % (k, name, text, name))
        # The town, region and postcode of a fixture's address never in a street.
        towns = []
        for name, params, value in props:
            if name == "ADR" and value:
                parts = re.split(r"(?<!\\);", value)
                towns += [re.sub(r"\\(.)", r"\1", p).strip() for p in parts[3:6]]
        for adr in out.contents.get("adr", []):
            street = adr.value.street if isinstance(adr.value.street, str) else " ".join(adr.value.street)
            for town in towns:
                if Folded(town) and re.search(r"\b%s\b" % re.escape(town), street):
                    print("card %d: %r of an address is in the street %r" % (k, town, street))
    print("checked: %d cards, %d fields" % (len(cards), checked))


def Unescaped(text):
    text = text.replace("\r\n", "\n")
    return re.sub(r"\\(.)", lambda m: "\n" if m.group(1) in "nN" else m.group(1), text).strip()


def Types(params):
    """The types of a property, lower case: bare 2.1 ones, TYPE values, and PREF=n as pref."""
    types = set()
    for p in params:
        if len(p) == 1:
            types.add(p[0].lower())
        elif p[0].upper() == "TYPE":
            types |= {v.lower() for v in p[1:]}
        elif p[0].upper() == "PREF":
            types.add("pref")
    return types - {"quoted-printable", "base64", "b", "8bit", "7bit"}


def Others(params):
    """The parameters that are no type, encoding or charset, as (NAME, values)."""
    return {(p[0].upper(), tuple(p[1:])) for p in params
            if len(p) > 1 and p[0].upper() not in ("TYPE", "PREF", "ENCODING", "CHARSET", "VALUE")}


def Kept(fixture, version, exportedPath):
    vcards = Properties(fixture, keepData=True)
    with open(exportedPath, encoding="utf-8", newline="") as f:
        text = f.read()
    read = list(vobject.readComponents(text))  # a reader that cannot read it raises here
    exported = Properties(exportedPath, keepData=True)
    if len(read) != len(vcards) or len(exported) != len(vcards):
        print("%d vCards, %d exported" % (len(vcards), len(read)))
    checked = 0
    for k, (props, out) in enumerate(zip(vcards, exported), 1):
        versions = [value for name, params, value in out if name == "VERSION"]
        if versions != [version]:
            print("card %d: VERSION %r, not %s" % (k, versions, version))
        left = list(out)
        for name, params, value in props:
            # PROFILE says only that the card is one; exports leave it out, as readers
            # take it for a second BEGIN.
            if name in ("VERSION", "PROFILE"):
                continue
            binary = any(f in {p[-1].upper() for p in params} for f in ("B", "BASE64"))
            # Data cut short (data characters one more than a multiple of four) decodes
            # to nothing; exports leave it out, as a reader that decodes it refuses the file.
            if binary and len(value.replace("=", "")) % 4 == 1:
                continue
            found = None
            for at, (outName, outParams, outValue) in enumerate(left):
                if outName != name:
                    continue
                if binary:
                    # 4.0 carries data as a data: address, its type in the address.
                    data = re.sub(r"^data:[^,]*;base64,", "", outValue or "")
                    if data == value:
                        found = at
                        break
                elif Unescaped(outValue) == Unescaped(value):
                    if not binary and not (Types(params) <= Types(outParams)):
                        print("card %d: %s %r has types %s, not %s" %
                              (k, name, value[:40], sorted(Types(outParams)), sorted(Types(params))))
                    if not Others(params) <= Others(outParams):
                        print("card %d: %s %r lost parameters %s" %
                              (k, name, value[:40], sorted(Others(params) - Others(outParams))))
                    found = at
                    break
            checked += 1
            if found is None:
                print("card %d: %s %r not kept" % (k, name, (value or "")[:60]))
            else:
                del left[found]
    print("kept: %d cards, %d properties" % (len(vcards), checked))


def Date(text):
    """A date as (year or "--", month, day), from any of the forms vCards write."""
    m = re.match(r"(\d{4}|--)-?(\d\d)-?(\d\d)", (text or "").strip())
    return m.groups() if m else None


def Back(fixture, cardsPath, exportedPath):
    vcards, cards = Properties(fixture), Cards(cardsPath)
    with open(exportedPath, encoding="utf-8", newline="") as f:
        exported = list(vobject.readComponents(f.read()))
    if len(exported) != len(cards):
        print("%d cards, %d exported" % (len(cards), len(exported)))
    kinds = ("TEL", "EMAIL", "URL", "BDAY", "ORG", "ADR", "NOTE", "N")
    onCards, backs, everys = ({n: 0 for n in kinds} for _ in range(3))

    def Digits(text):
        return re.sub(r"\D", "", text)

    def Values(out, name):
        return [p.value for p in out.contents.get(name.lower(), [])]

    def Parts(value):
        """An ADR's parts, unescaped, a line break in a part kept as a line break."""
        return [re.sub(r"\\(.)", lambda m: "\n" if m.group(1) in "nN" else m.group(1), p).strip()
                for p in re.split(r"(?<!\\);", value)]

    for k, (props, card, out) in enumerate(zip(vcards, cards, exported), 1):
        onCard = Folded(" ".join(card))
        for name, params, value in props:
            if value is None or name not in kinds:
                continue
            text = re.sub(r"\\(.)", r"\1", value).strip()
            if name == "TEL":
                text = re.sub(r"^tel:", "", text)
                present = bool(Digits(text)) and Digits(text) in Digits(" ".join(card))
                back = any(Digits(text) == Digits(str(g)) for g in Values(out, name))
            elif name in ("EMAIL", "URL"):
                text = re.sub(r"^mailto:", "", text, flags=re.I)
                present = bool(Folded(text)) and Folded(text) in onCard and (name == "URL" or "@" in text)
                back = any(Folded(text) == Folded(str(g)) for g in Values(out, name))
            elif name == "BDAY":
                forms = Pieces(name, value)
                present = bool(forms) and any(Folded(f) in onCard for f in forms[0])
                back = any(Date(str(g)) == Date(value) for g in Values(out, name))
            elif name == "ORG":
                units = [u[0] for u in Pieces(name, value)]
                present = bool(units) and all(Folded(u) in onCard for u in units)
                orgs = [Folded(" ".join(v) if isinstance(v, list) else str(v)) for v in Values(out, name)]
                back = any(all(Folded(u) in org for u in units) for org in orgs)
            elif name == "ADR":
                parts = Parts(value) + [""] * 7
                # The street lines (the post box and extended address, which no layout
                # tells from a title or a firm's department, aside), the town and postcode.
                streets = [s for s in parts[2].split("\n") if Folded(s)]
                wanted = [(f, parts[i]) for f, i in (("city", 3), ("code", 5)) if Folded(parts[i])]
                present = bool(streets or wanted) and all(Folded(s) in onCard for s in streets) and \
                    all(Folded(v) in onCard for f, v in wanted)

                def Holds(adr):
                    a = adr.value
                    street = Folded(" ".join([a.box, a.extended, a.street] if isinstance(a.street, str)
                                             else [a.box, a.extended] + list(a.street)))
                    # A street line that is a town with its postcode may come back in their fields.
                    town = Folded(" ".join([a.city, a.region, a.code]))
                    return all(Folded(s) in street or Folded(s) == town for s in streets) and \
                        all(Folded(getattr(a, f)) == Folded(v) for f, v in wanted)
                back = any(Holds(adr) for adr in out.contents.get("adr", []))
            elif name == "N":
                # The family and given names, where the card shows both.
                family, given = (Parts(value) + ["", ""])[:2]
                present = bool(Folded(family)) and Folded(family) in onCard and Folded(given) in onCard
                n = out.contents.get("n", [None])[0]

                def Joined(part):
                    return " ".join(part) if isinstance(part, list) else str(part)
                back = n is not None and Folded(Joined(n.value.family)) == Folded(family) and \
                    Folded(Joined(n.value.given)) == Folded(given)
            else:
                lines = [line for line in re.split(r"\\n|\n", value.replace("\r", "")) if Folded(line)]
                # A note cut short shows the start of a line; its first words stand for it.
                shown = [Folded(line)[:24] for line in lines if Folded(line)[:24] in onCard]
                present = bool(shown)
                note = Folded(" ".join(str(g) for g in Values(out, name)))
                back = all(start in note for start in shown)
            everys[name] += 1
            if not present:
                continue
            onCards[name] += 1
            backs[name] += back
            if not back:
                print("card %d: %s %r is on the card and not back in %s" % (k, name, text[:60], name))
    # Of the values on a card, how many came back; and how many the vCards held in all.
    print("back: " + ", ".join("%s %d/%d of %d" % (n, backs[n], onCards[n], everys[n]) for n in kinds))


if __name__ == "__main__":
    {"placed": Placed, "fields": Fields, "kept": Kept, "back": Back}[sys.argv[1]](*sys.argv[2:])
