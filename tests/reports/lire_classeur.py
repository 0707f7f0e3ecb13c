"""The first sheet of an .xlsx workbook as a spreadsheet program sees it, as JSON on the standard output.

{"nom": the sheet's name, "figees": the rows frozen at the top (0: none), "filtre": the autofilter's range
or "", "cellules": [[line, column (both from 0), kind ("n" number, "s" text, "b" flag), value (the text, or
the number as the file holds it), number format ("" for the general one), formula ("" for none), the
formula's value as a spreadsheet computes it from the other cells (None without a formula)]]}

Formulas computed: SUBTOTAL(9, range) and SUBTOTAL(3, range) over one column, which pass over the
subtotals inside their range, as a spreadsheet does.
"""

import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
BUILT_IN = {0: "", 1: "0", 2: "0.00", 14: "mm-dd-yy", 22: "m/d/yy h:mm"}


def colonne(lettres):
    n = 0
    for l in lettres:
        n = n * 26 + ord(l) - ord("A") + 1
    return n - 1


def lire(chemin):
    with zipfile.ZipFile(chemin) as z:
        noms = z.namelist()
        classeur = ET.fromstring(z.read("xl/workbook.xml"))
        feuille = classeur.find("m:sheets/m:sheet", NS)
        textes = []
        if "xl/sharedStrings.xml" in noms:
            for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", NS):
                textes.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
        styles = ET.fromstring(z.read("xl/styles.xml"))
        formats = dict(BUILT_IN)
        for f in styles.findall("m:numFmts/m:numFmt", NS):
            formats[int(f.get("numFmtId"))] = f.get("formatCode")
        xfs = [formats.get(int(x.get("numFmtId", "0")), "?")
               for x in styles.findall("m:cellXfs/m:xf", NS)]
        xml = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))

    panneau = xml.find("m:sheetViews/m:sheetView/m:pane", NS)
    figees = 0
    if panneau is not None and panneau.get("state") == "frozen":
        figees = int(float(panneau.get("ySplit", "0")))
    filtre = xml.find("m:autoFilter", NS)

    cellules = {}
    adresse = re.compile(r"([A-Z]+)(\d+)")
    for c in xml.iter("{%s}c" % NS["m"]):
        m = adresse.fullmatch(c.get("r"))
        ligne, col = int(m.group(2)) - 1, colonne(m.group(1))
        parties = {x.tag.rpartition("}")[2]: x for x in c}
        v, f = parties.get("v"), parties.get("f")
        t = c.get("t", "n")
        if t == "s":
            valeur, genre = textes[int(v.text)], "s"
        elif t == "inlineStr":
            valeur, genre = "".join(x.text or "" for x in c.iter("{%s}t" % NS["m"])), "s"
        elif t == "str":
            valeur, genre = (v.text or "") if v is not None else "", "s"
        elif v is None:
            continue
        else:
            valeur, genre = v.text, "b" if t == "b" else "n"
        cellules[(ligne, col)] = [ligne, col, genre, valeur, xfs[int(c.get("s", "0"))],
                                  f.text if f is not None else "", None]

    def sous_total(formule):
        return formule.upper().startswith("SUBTOTAL(")

    for c in cellules.values():
        if not c[5]:
            continue
        m = re.fullmatch(r"SUBTOTAL\((\d+),\s*([A-Z]+)(\d+):([A-Z]+)(\d+)\)", c[5].lstrip("="))
        if not m or m.group(2) != m.group(4) or m.group(1) not in ("3", "9"):
            continue
        col = colonne(m.group(2))
        dedans = [cellules.get((l, col)) for l in range(int(m.group(3)) - 1, int(m.group(5)))]
        dedans = [d for d in dedans if d is not None and not sous_total(d[5])]
        if m.group(1) == "9":
            c[6] = sum(float(d[3]) for d in dedans if d[2] == "n")
        else:
            c[6] = len(dedans)

    return {"nom": feuille.get("name"), "figees": figees,
            "filtre": filtre.get("ref") if filtre is not None else "",
            "cellules": sorted(cellules.values())}


if __name__ == "__main__":
    sys.stdout.write(json.dumps(lire(sys.argv[1]), ensure_ascii=False))
