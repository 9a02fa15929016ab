#!/usr/bin/env python3
"""Makes filled_down_lo.xls: columns of formulas filled down, written by
LibreOffice (which groups each column's formulas as shared formulas).

Run from this folder; needs /usr/bin/python3 with openpyxl and LibreOffice.
Each formula row r (1-based, from 2) of sheet "Dati":
  A  r             B  r * 10          C  "t" & r
  D  =A{r}+B{r}    E  =$A$2*A{r}      F  =SUM($A$2:A{r})
  G  =IF(A{r}>5,"big"&C{r},"small")   H  =Altro!A{r}*2
  I  =SUM(A:A)-A{r}                   J  =A{r-1}+B{r+1}
  K  =SUM({1,2;3,4})*A{r}             L  =AVERAGE(A{r}:B{r},2:2)
"""
import os
import subprocess
import tempfile

import openpyxl

ROWS = 40


def main():
    book = openpyxl.Workbook()
    data = book.active
    data.title = "Dati"
    other = book.create_sheet("Altro")
    data.append(["n", "m", "t"])
    for r in range(2, ROWS + 2):
        other.cell(r, 1, r * 3)
        data.cell(r, 1, r)
        data.cell(r, 2, r * 10)
        data.cell(r, 3, f"t{r}")
        data.cell(r, 4, f"=A{r}+B{r}")
        data.cell(r, 5, f"=$A$2*A{r}")
        data.cell(r, 6, f"=SUM($A$2:A{r})")
        data.cell(r, 7, f'=IF(A{r}>5,"big"&C{r},"small")')
        data.cell(r, 8, f"=Altro!A{r}*2")
        data.cell(r, 9, f"=SUM(A:A)-A{r}")
        data.cell(r, 10, f"=A{r - 1}+B{r + 1}")
        data.cell(r, 11, f"=SUM({{1,2;3,4}})*A{r}")
        data.cell(r, 12, f"=AVERAGE(A{r}:B{r},2:2)")
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "filled_down_lo.xlsx")
        book.save(source)
        subprocess.run(
            ["soffice", "--headless",
             "-env:UserInstallation=file://" + os.path.join(tmp, "profile"),
             "--convert-to", "xls:MS Excel 97", "--outdir", ".", source],
            check=True)


if __name__ == "__main__":
    main()
