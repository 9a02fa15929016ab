#!/usr/bin/env python3
"""Writes an XLSX workbook whose few compressed bytes unpack to millions of
empty styled cells, to measure what loading such a file costs (time and peak
memory of numira-cli dump, say under /usr/bin/time -v).

  bench/amplified_xlsx.py OUT.xlsx [--rows N] [--columns N] [--style KIND]
                          [--references]

KIND says which style the empty cells carry:
  row      the style their row already gives (row s="1" customFormat="1")
  column   the style their column already gives (col style="1")
  default  none (no s attribute: the default style)
  own      a style of their own (s="1" in rows and columns without one)

The default is 4096 rows of 16384 columns: 67,108,864 cells. Without
--references the cells and rows name no position (each follows the one
before), so the sheet XML (about 700 MB) repeats one row and deflates about
a thousandfold, to less than a megabyte; with them every cell says where it
stands ("<c r="XFD4096" s="1"/>"), 1.4 GB that deflate to about 170 MB.
"""
import argparse
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006"


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--rows", type=int, default=4096)
    parser.add_argument("--columns", type=int, default=16384)
    parser.add_argument("--style", default="row",
                        choices=["row", "column", "default", "own"])
    parser.add_argument("--references", action="store_true")
    args = parser.parse_args()
    names = [column_name(c) for c in range(args.columns)]
    cell_style = "" if args.style == "default" else ' s="1"'
    row_style = ' s="1" customFormat="1"' if args.style == "row" else ""
    cols = ('<cols><col min="1" max="%d" width="9" style="1"/></cols>' %
            args.columns if args.style == "column" else "")

    with zipfile.ZipFile(args.out, "w", zipfile.ZIP_DEFLATED,
                         compresslevel=9) as z:
        z.writestr("[Content_Types].xml",
                   '<Types xmlns="%s/content-types"><Override '
                   'PartName="/xl/workbook.xml" ContentType="application/'
                   'vnd.openxmlformats-officedocument.spreadsheetml.sheet.'
                   'main+xml"/></Types>' % PKG)
        z.writestr("_rels/.rels",
                   '<Relationships xmlns="%s/relationships"><Relationship '
                   'Id="rId1" Type="%s/officeDocument" '
                   'Target="xl/workbook.xml"/></Relationships>' % (PKG, REL))
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships xmlns="%s/relationships">'
                   '<Relationship Id="rId1" Type="%s/worksheet" '
                   'Target="worksheets/sheet1.xml"/>'
                   '<Relationship Id="rId2" Type="%s/styles" '
                   'Target="styles.xml"/></Relationships>' % (PKG, REL, REL))
        z.writestr("xl/workbook.xml",
                   '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet '
                   'name="Foglio1" sheetId="1" r:id="rId1"/></sheets>'
                   '</workbook>' % (MAIN, REL))
        z.writestr("xl/styles.xml",
                   '<styleSheet xmlns="%s"><fonts count="1"><font><sz '
                   'val="11"/><name val="Calibri"/></font></fonts><fills '
                   'count="1"><fill><patternFill patternType="none"/></fill>'
                   '</fills><borders count="1"><border/></borders><cellXfs '
                   'count="2"><xf/><xf numFmtId="4" applyNumberFormat="1"/>'
                   '</cellXfs></styleSheet>' % MAIN)
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as s:
            s.write(('<worksheet xmlns="%s">%s<sheetData>' %
                     (MAIN, cols)).encode())
            plain = ('<row spans="1:%d"%s>' % (args.columns, row_style) +
                     ('<c%s/>' % cell_style) * args.columns +
                     "</row>").encode()
            for r in range(1, args.rows + 1):
                if not args.references:
                    s.write(plain)
                    continue
                row = ['<row r="%d" spans="1:%d"%s>' %
                       (r, args.columns, row_style)]
                number = str(r)
                for name in names:
                    row.append('<c r="%s%s"%s/>' % (name, number, cell_style))
                row.append("</row>")
                s.write("".join(row).encode())
            s.write(b"</sheetData></worksheet>")


if __name__ == "__main__":
    main()
