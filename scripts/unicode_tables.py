#!/usr/bin/env python3
"""Writes the C++ Unicode tables of core/encoding/unicode_data.h from the Unicode Character Database.

Usage: unicode_tables.py DATA_DIR OUTPUT.cpp
DATA_DIR holds UnicodeData.txt, PropList.txt, DerivedCoreProperties.txt and SpecialCasing.txt
(Debian's unicode-data package puts them in /usr/share/unicode).
"""

import os
import sys

MAX_CODE_POINT = 0x10FFFF

# The order of UnicodeCategory in core/encoding/unicode_tables.h; unassigned code points are Cn.
CATEGORIES = ["Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc", "Pd",
              "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf",
              "Cs", "Co"]
WHITE_SPACE = 0x20
CASED = 0x40
CASE_IGNORABLE = 0x80


def data_lines(path):
    """The fields of each data line, comments and blank lines left out."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def code_range(text):
    first, _, last = text.partition("..")
    return int(first, 16), int(last or first, 16)


def data_version(paths):
    """The Unicode version that the files' first lines name ("# PropList-15.0.0.txt"); one for all."""
    versions = set()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            first = f.readline().strip()
        name = os.path.basename(path)[:-len(".txt")]
        if not first.startswith(f"# {name}-") or not first.endswith(".txt"):
            sys.exit(f"{path}: no version in the first line")
        versions.add(first[len(f"# {name}-"):-len(".txt")])
    if len(versions) != 1:
        sys.exit(f"{os.path.dirname(paths[0])}: files of different Unicode versions: {sorted(versions)}")
    return versions.pop()


def read_unicode_data(path, props):
    lower = {}
    upper = {}
    range_first = None
    for fields in data_lines(path):
        cp = int(fields[0], 16)
        category = CATEGORIES.index(fields[2])
        name = fields[1]
        if name.endswith(", First>"):
            range_first = cp
            continue
        first = range_first if name.endswith(", Last>") else cp
        range_first = None
        for c in range(first, cp + 1):
            props[c] = category
        if fields[12]:
            upper[cp] = int(fields[12], 16)
        if fields[13]:
            lower[cp] = int(fields[13], 16)
    return lower, upper


def mark_property(path, name, bit, props):
    found = False
    for fields in data_lines(path):
        if fields[1] == name:
            first, last = code_range(fields[0])
            for c in range(first, last + 1):
                props[c] |= bit
            found = True
    if not found:
        sys.exit(f"{path}: no {name} entries")


def property_runs(props):
    runs = []
    previous = None
    for c in range(MAX_CODE_POINT + 1):
        if props[c] != previous:
            runs.append(c << 8 | props[c])
            previous = props[c]
    return runs


def case_runs(mapping):
    """Groups code points whose mapping adds the same delta, each `stride` (1 or 2) apart."""
    runs = []
    for cp in sorted(mapping):
        delta = mapping[cp] - cp
        if runs:
            run = runs[-1]
            step = cp - run["last"]
            if run["delta"] == delta and step in (1, 2) and \
                    (run["stride"] == step or run["first"] == run["last"]):
                run["last"] = cp
                run["stride"] = step
                continue
        runs.append({"first": cp, "last": cp, "delta": delta, "stride": 1})
    return runs


def special_casings(path, lower, upper):
    """The unconditional full mappings that differ from the simple ones."""
    special_lower = {}
    special_upper = {}
    for fields in data_lines(path):
        if len(fields) > 4 and fields[4]:
            continue  # a condition: a language or a context (Final_Sigma is handled in code)
        cp = int(fields[0], 16)
        full_lower = [int(x, 16) for x in fields[1].split()]
        full_upper = [int(x, 16) for x in fields[3].split()]
        if full_lower != [lower.get(cp, cp)]:
            special_lower[cp] = full_lower
        if full_upper != [upper.get(cp, cp)]:
            special_upper[cp] = full_upper
    for table in (special_lower, special_upper):
        for cp, mapping in table.items():
            if len(mapping) > 3:
                sys.exit(f"SpecialCasing.txt: mapping of {cp:04X} longer than three code points")
    return special_lower, special_upper


def write_table(out, type_name, name, rows):
    out.append(f"constexpr {type_name} k{name}Data[] = {{")
    line = " "
    for row in rows:
        if len(line) + len(row) + 2 > 100:
            out.append(line)
            line = " "
        line += " " + row + ","
    out.append(line)
    out.append("};")
    out.append(f"}}  // namespace\n\nconst std::span<const {type_name}> k{name} = k{name}Data;\n"
               "\nnamespace {")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data_dir, output = sys.argv[1], sys.argv[2]
    version = data_version([os.path.join(data_dir, name) for name in
                            ("PropList.txt", "DerivedCoreProperties.txt", "SpecialCasing.txt")])
    props = bytearray(MAX_CODE_POINT + 1)
    lower, upper = read_unicode_data(os.path.join(data_dir, "UnicodeData.txt"), props)
    mark_property(os.path.join(data_dir, "PropList.txt"), "White_Space", WHITE_SPACE, props)
    derived = os.path.join(data_dir, "DerivedCoreProperties.txt")
    mark_property(derived, "Cased", CASED, props)
    mark_property(derived, "Case_Ignorable", CASE_IGNORABLE, props)
    special_lower, special_upper = special_casings(
        os.path.join(data_dir, "SpecialCasing.txt"), lower, upper)

    out = ["// Generated by scripts/unicode_tables.py from the Unicode Character Database; do not edit.",
           "",
           '#include "core/encoding/unicode_data.h"',
           '#include "core/encoding/unicode_tables.h"',
           "",
           "namespace kovra::core::unicode_data {",
           ""]
    for value, category in enumerate(CATEGORIES):
        out.append(f"static_assert(static_cast<int>(UnicodeCategory::{category}) == {value});")
    out.append(f'\nconst std::string_view kVersion = "{version}";')
    out.append("\nnamespace {")
    write_table(out, "std::uint32_t", "PropertyRuns",
                [f"0x{run:08x}" for run in property_runs(props)])
    for name, mapping in (("LowerRuns", lower), ("UpperRuns", upper)):
        write_table(out, "CaseRun", name,
                    [f"{{0x{r['first']:x}, 0x{r['last']:x}, {r['delta']}, {r['stride']}}}"
                     for r in case_runs(mapping)])
    for name, table in (("SpecialLower", special_lower), ("SpecialUpper", special_upper)):
        write_table(out, "SpecialCasing", name,
                    [f"{{0x{cp:x}, {{{', '.join(f'0x{m:x}' for m in mapping)}}}}}"
                     for cp, mapping in sorted(table.items())])
    out.append("}  // namespace\n\n}  // namespace kovra::core::unicode_data")

    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")

if __name__ == "__main__":
    main()
