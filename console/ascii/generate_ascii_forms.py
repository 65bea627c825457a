#!/usr/bin/env python3
"""Writes the table of ASCII forms of characters beyond ASCII (console/ascii/ascii_form_table.cpp).

The forms are those of CLDR's Latin-ASCII transform, applied to each character alone: the
transform takes Latin, Common and Inherited characters (and U+3007); it decomposes them (NFD),
drops the nonspacing marks that follow a Latin letter or a digit, recomposes (NFC), and then
applies its rules (Æ → AE, ’ → ', … → ...). The decompositions, scripts and general categories
come from the Unicode Character Database. Only forms of codes 32-126 are kept. The nonspacing
marks that Latin letters decompose into get the empty form: the transform drops them after the
letter they decorate, and text in decomposed form (e + U+0301) brings such a mark as a key of
its own, after that letter.

Usage: generate_ascii_forms.py [OUTPUT]   (default: standard output)
Reads the Debian packages' files: unicode-cldr-core (CLDR) and unicode-data (UCD).
"""

import re
import sys

CLDR_TRANSFORM = "/usr/share/unicode/cldr/common/transforms/Latin-ASCII.xml"
UCD = "/usr/share/unicode"


def read_ucd():
    category, combining_class, decomposition = {}, {}, {}
    with open(f"{UCD}/UnicodeData.txt", encoding="utf-8") as data:
        for line in data:
            fields = line.split(";")
            code = int(fields[0], 16)
            if fields[1].endswith(", Last>"):
                continue  # ranges (ideographs, Hangul, private use) hold no form
            category[code] = fields[2]
            combining_class[code] = int(fields[3])
            if fields[5] and not fields[5].startswith("<"):
                decomposition[code] = [int(part, 16) for part in fields[5].split()]
    scripts = {}
    with open(f"{UCD}/Scripts.txt", encoding="utf-8") as data:
        for line in data:
            line = line.split("#")[0].strip()
            if not line:
                continue
            codes, script = (part.strip() for part in line.split(";"))
            first, _, last = codes.partition("..")
            for code in range(int(first, 16), int(last or first, 16) + 1):
                scripts[code] = script
    exclusions = set()
    with open(f"{UCD}/CompositionExclusions.txt", encoding="utf-8") as data:
        for line in data:
            line = line.split("#")[0].strip()
            if line:
                exclusions.add(int(line, 16))
    return category, combining_class, decomposition, scripts, exclusions


def read_rules():
    """The transform's one-character rules, as {code: target text}."""
    with open(CLDR_TRANSFORM, encoding="utf-8") as transform:
        body = transform.read().split("<![CDATA[")[1].split("]]>")[0]
    rules = {}
    for line in body.splitlines():
        line = line.strip()
        if not line or line.startswith("#") or line.startswith("::") or "{" in line:
            continue  # comments, the filter, the normalisation steps and the mark-removal rule
        source, arrow, rest = line.partition("→")
        if not arrow:
            raise ValueError(f"unreadable rule: {line}")
        source_text = unescape(source.strip())
        if len(source_text) != 1:
            raise ValueError(f"rule for more than one character: {line}")
        rules[ord(source_text)] = parse_target(rest)
    return rules


def unescape(text):
    text = re.sub(r"\\u([0-9A-Fa-f]{4})", lambda match: chr(int(match.group(1), 16)), text)
    return re.sub(r"\\(.)", r"\1", text)


def parse_target(text):
    """A rule's target up to its closing ';': quoted runs, escapes and bare characters."""
    target, i = [], 0
    while i < len(text):
        ch = text[i]
        if ch == ";":
            return "".join(target)
        if ch == "'":
            end = text.index("'", i + 1)
            target.append(text[i + 1:end] if end > i + 1 else "'")
            i = end + 1
        elif ch == "\\":
            if text[i + 1] == "u":
                target.append(chr(int(text[i + 2:i + 6], 16)))
                i += 6
            else:
                target.append(text[i + 1])
                i += 2
        elif ch.isspace():
            i += 1
        else:
            target.append(ch)
            i += 1
    raise ValueError(f"rule without ';': {text}")


class Normaliser:
    def __init__(self, combining_class, decomposition, exclusions):
        self.combining_class = combining_class
        self.decomposition = decomposition
        self.compositions = {}
        for code, parts in decomposition.items():
            if len(parts) == 2 and code not in exclusions and combining_class.get(code, 0) == 0 \
                    and combining_class.get(parts[0], 0) == 0:
                self.compositions[tuple(parts)] = code

    def ccc(self, code):
        return self.combining_class.get(code, 0)

    def decompose(self, codes):
        out = []
        for code in codes:
            if code in self.decomposition:
                out.extend(self.decompose(self.decomposition[code]))
            else:
                out.append(code)
        # Canonical order: each run of marks sorted by combining class, stably.
        i = 0
        while i < len(out):
            if self.ccc(out[i]) == 0:
                i += 1
                continue
            j = i
            while j < len(out) and self.ccc(out[j]) != 0:
                j += 1
            out[i:j] = sorted(out[i:j], key=self.ccc)
            i = j
        return out

    def compose(self, codes):
        codes = self.decompose(codes)
        out, starter = [], -1
        for code in codes:
            cc = self.ccc(code)
            if starter >= 0:
                between = out[starter + 1:]
                unblocked = not between or (self.ccc(between[-1]) != 0 and self.ccc(between[-1]) < cc)
                pair = (out[starter], code)
                if unblocked and pair in self.compositions:
                    out[starter] = self.compositions[pair]
                    continue
            if cc == 0:
                starter = len(out)
            out.append(code)
        return out


def ascii_forms():
    category, combining_class, decomposition, scripts, exclusions = read_ucd()
    rules = read_rules()
    normaliser = Normaliser(combining_class, decomposition, exclusions)

    def latin_or_digit(code):
        return scripts.get(code) == "Latin" or 0x30 <= code <= 0x39

    latin_marks = {part for code in category if scripts.get(code) == "Latin"
                   for part in normaliser.decompose([code]) if category.get(part) == "Mn"}
    forms = {code: "" for code in latin_marks}
    for code in sorted(category):
        if code < 0x80 or not (scripts.get(code) in ("Latin", "Common", "Inherited") or code == 0x3007):
            continue
        if category[code] == "Mn":
            continue
        kept, after_letter = [], False
        for part in normaliser.decompose([code]):
            if category.get(part) == "Mn":
                if after_letter:
                    continue  # a run of marks after a Latin letter or digit is dropped
            else:
                after_letter = latin_or_digit(part)
            kept.append(part)
        form = "".join(rules.get(part, chr(part)) for part in normaliser.compose(kept))
        if form and all(32 <= ord(ch) <= 126 for ch in form):
            forms[code] = form
    return forms


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("?", "\\?") + '"'


def table_source(forms):
    longest = max(len(form) for form in forms.values())
    lines = [
        "// Generated by console/ascii/generate_ascii_forms.py from CLDR's Latin-ASCII transform and the",
        "// Unicode Character Database; do not edit, run the script again.",
        "// clang-format off",
        "",
        '#include "console/ascii/ascii_forms.h"',
        "",
        f"static_assert(kAsciiFormLongest == {longest});",
        "",
        "constinit const AsciiForm kAsciiForms[] = {",
    ]
    lines += [f"    {{0x{code:04X}, {cpp_string(form)}}}," for code, form in sorted(forms.items())]
    lines += [
        "};",
        "",
        "constinit const int kAsciiFormCount = static_cast<int>(sizeof kAsciiForms / sizeof kAsciiForms[0]);",
        "",
    ]
    return "\n".join(lines)


def main():
    source = table_source(ascii_forms())
    if len(sys.argv) > 1:
        with open(sys.argv[1], "w", encoding="ascii") as output:
            output.write(source)
    else:
        sys.stdout.write(source)


if __name__ == "__main__":
    main()
