#!/usr/bin/env python3
"""Makes model/LclClassTableData.cpp: the class table of the Lazarus LCL's
standard classes, which Tessel uses to tell which properties a class of an
.lfm form has (replace --drop-unknown-properties, check).

The table is made from the LCL's own sources and committed, so neither the
build nor the tests need Lazarus. To make it again (Debian 12):

    apt-get install --no-install-recommends lazarus-src-2.2   # LCL sources, pulls fpc-source-3.2.2
    python3 scripts/make-lcl-class-table.py \
        --lcl /usr/lib/lazarus/2.2.6/lcl --fpc /usr/share/fpcsrc/3.2.2 > model/LclClassTableData.cpp

What it reads: the class declarations of the LCL's units (lcl/*.pp, lcl/*.pas),
and of their ancestors in the RTL and FCL (TPersistent, TComponent ... in
rtl/objpas/classes/classesh.inc; TDataSource, TDataSet in fcl-db's db.pas).
For each class it keeps its ancestor and the properties of its published
sections (those declared there and those re-published by name only), and
adds the properties a class writes through DefineProperties (Left and Top of
components, Bitmap of image lists, Cells of grids ...) and those the LCL's
reader is told to skip (RegisterPropertyToSkip: VCL-only and old
properties), since forms hold those too and still load.
Conditional compilation is read as text: properties of every branch count,
so the table errs on the side of knowing a property.

The table format (one class a line, tab-separated, '#' lines are comments):
    CLASS <TAB> ANCESTOR <TAB> PROPERTY PROPERTY ...
ANCESTOR is empty for a class with no ancestor; the properties are the
class's own, its ancestors' are found by following ANCESTOR.
"""
import argparse
import glob
import os
import re
import sys

IDENT = r"[A-Za-z_][A-Za-z0-9_]*"
TOKEN = re.compile(r"'(?:[^']|'')*'|" + IDENT + r"|\S")
SECTION_WORDS = {"published", "public", "private", "protected", "strict"}


def strip_comments(text):
    """Pascal text without comments ({ }, (* *), //); strings are kept."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "'":
            j = text.find("'", i + 1)
            j = n - 1 if j < 0 else j
            out.append(text[i:j + 1])
            i = j + 1
        elif c == "{":
            j = text.find("}", i + 1)
            i = n if j < 0 else j + 1
            out.append(" ")
        elif text.startswith("(*", i):
            j = text.find("*)", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def class_declarations(text):
    """(name, ancestor, published properties) of each class declared in Text."""
    tokens = TOKEN.findall(strip_comments(text))
    lower = [t.lower() for t in tokens]
    i = 0
    while i + 3 < len(tokens):
        if lower[i + 1] == "=" and lower[i + 2] == "class" and re.fullmatch(IDENT, tokens[i]) \
                and lower[i + 3] not in (";", "of", "function", "procedure"):
            name = tokens[i]
            j = i + 3
            while lower[j] in ("abstract", "sealed"):
                j += 1
            ancestor = "TObject"
            if tokens[j] == "(":
                close = lower.index(")", j)
                ancestor = tokens[j + 1]
                j = close + 1
            if j < len(tokens) and tokens[j] == ";":  # class(TAncestor); declares no members
                yield name, ancestor, []
                i = j
                continue
            props, j = class_body(tokens, lower, j)
            yield name, ancestor, props
            i = j
        else:
            i += 1


def class_body(tokens, lower, j):
    """Published properties of a class body starting at J, and where it ends."""
    props = []
    published = True  # members before any visibility word of a streamed class are published
    depth = 0
    while j < len(tokens):
        word = lower[j]
        if word == "record" or (word in ("class", "object") and lower[j - 1] == "="):  # not "of object"
            if not (word == "class" and j + 1 < len(lower) and lower[j + 1] in (";", "of")):
                depth += 1
        elif word == "end":
            if depth == 0:
                return props, j + 1
            depth -= 1
        elif depth == 0 and word in SECTION_WORDS:
            published = word == "published"
        elif depth == 0 and word == "property" and published and lower[j - 1] != "class":
            if j + 1 < len(tokens) and re.fullmatch(IDENT, tokens[j + 1]) and tokens[j + 2] != "[":
                props.append(tokens[j + 1])
        j += 1
    return props, j


# The body runs to the next method of a class (nested routines have no "Class.").
# DefineProperties, and the helpers it calls (DefineCellsProperty of grids).
DEFINED = re.compile(r"procedure\s+(" + IDENT + r")\s*\.\s*Define[A-Za-z]*Propert[A-Za-z]*\b(.*?)"
                     r"(?=\n\s*(?:procedure|function|constructor|destructor)\s+" + IDENT + r"\s*\.|\Z)", re.S | re.I)
DEFINE_CALL = re.compile(r"Define(?:Binary)?Property\s*\(\s*'(" + IDENT + r")'", re.I)


# A property the LCL's form reader skips without complaint (old or VCL-only ones).
SKIPPED = re.compile(r"RegisterPropertyToSkip\s*\(\s*(" + IDENT + r")\s*,\s*'(" + IDENT + r")'", re.I)


def defined_properties(text):
    """(class, property) of each property a DefineProperties method writes,
    and of each the reader is told to skip: forms may hold both."""
    text = strip_comments(text)
    for match in DEFINED.finditer(text):
        for name in DEFINE_CALL.findall(match.group(2)):
            yield match.group(1), name
    for match in SKIPPED.finditer(text):
        if match.group(1).lower() != "self":
            yield match.group(1), match.group(2)


def read(path):
    with open(path, encoding="latin-1") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--lcl", required=True, help="the LCL's source folder (…/lazarus/lcl)")
    parser.add_argument("--fpc", required=True, help="the Free Pascal source folder (…/fpcsrc/3.2.2)")
    args = parser.parse_args()
    classes_dir = os.path.join(args.fpc, "rtl", "objpas", "classes")
    declaring = sorted(glob.glob(os.path.join(args.lcl, "*.pp")) + glob.glob(os.path.join(args.lcl, "*.pas")))
    declaring += [os.path.join(classes_dir, "classesh.inc"),
                  os.path.join(args.fpc, "packages", "fcl-db", "src", "base", "db.pas")]
    defining = declaring + sorted(glob.glob(os.path.join(args.lcl, "include", "*.inc"))) \
        + sorted(glob.glob(os.path.join(classes_dir, "*.inc"))) \
        + sorted(glob.glob(os.path.join(args.lcl, "widgetset", "*.pp"))) \
        + sorted(glob.glob(os.path.join(args.fpc, "packages", "fcl-db", "src", "base", "*.inc")))

    table = {}  # lower-case name -> [name, ancestor, properties]
    for path in declaring:
        if "customdrawn" in os.path.basename(path):
            continue  # a second, widget-set-less set of controls with the standard names
        for name, ancestor, props in class_declarations(read(path)):
            entry = table.setdefault(name.lower(), [name, ancestor, []])
            entry[1] = ancestor
            entry[2].extend(p for p in props if p.lower() not in {q.lower() for q in entry[2]})
    for path in defining:
        for name, prop in defined_properties(read(path)):
            entry = table.get(name.lower())
            if entry and prop.lower() not in {q.lower() for q in entry[2]}:
                entry[2].append(prop)

    # Only classes whose chain reaches TPersistent can be streamed into forms.
    def streamed(key, seen=()):
        if key == "tpersistent":
            return True
        entry = table.get(key)
        return entry is not None and key not in seen and streamed(entry[1].lower(), seen + (key,))

    keep = sorted(k for k in table if streamed(k))
    lines = ["TObject\t\t", "TPersistent\tTObject\t" + " ".join(table["tpersistent"][2])]
    lines += ["%s\t%s\t%s" % (table[k][0], table[k][1], " ".join(table[k][2])) for k in keep if k != "tpersistent"]
    out = sys.stdout
    out.write("// Made by scripts/make-lcl-class-table.py from the sources of Lazarus 2.2.6 (LCL)\n")
    out.write("// and Free Pascal 3.2.2 (RTL classes, fcl-db); do not edit: make it again.\n")
    out.write("#include \"ClassTables.h\"\n\n#include <string>\n\n")
    out.write("// One literal a class: the whole table in one would pass the length every\n")
    out.write("// compiler must take.\n")
    out.write("namespace {\nconst char* const TableLines[] = {\n")
    for line in lines:
        out.write('        "%s\\n",\n' % line.replace("\t", "\\t"))
    out.write("};\n} // namespace\n\n")
    out.write("const char* LclClassTableText()\n{\n")
    out.write("    static const std::string text = [] {\n")
    out.write("        std::string joined;\n")
    out.write("        for (const char* line : TableLines)\n")
    out.write("            joined += line;\n")
    out.write("        return joined;\n")
    out.write("    }();\n")
    out.write("    return text.c_str();\n}\n")


if __name__ == "__main__":
    main()
