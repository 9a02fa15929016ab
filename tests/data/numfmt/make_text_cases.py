#!/usr/bin/python3
"""Regenerates text_cases.tsv: TEXT(value, code) for every value and code
below, computed by LibreOffice (headless, en-US locale, so the codes are in
the files' notation and the results use "." decimals and "," thousands).

    tests/data/numfmt/make_text_cases.py   (needs openpyxl and soffice)
"""
import csv
import os
import subprocess
import sys
import tempfile

import openpyxl

VALUES = [
    0, 1, -1, 0.5, -0.5, 7, -7, 10, 9.96, 99.995, 100, 1234.5678, -1234.5678,
    12345678.9, -12345678.9, 0.001234, 0.0001, 1e10, 1.5e15, -1e-5, 3.14159,
    0.125, 2.75, -0.25, 0.999999, 1000000, 123456789012, 45292, 45292.75,
    45366.77135416667, 1.5, 0.0416666666666667, 0.5000058, 1.04166666666667,
    25.5, 59.9999, 36526.999988426, 61, 60, 1.23456789, -0.004, 0.05, 5e-7,
    8.5, -99.5, 0.3333333333, 2.5e-3, 42, 1e5, -45292.5,
]

CODES = [
    "General", "0", "0.00", "#,##0", "#,##0.00", "0%", "0.0%", "0%%",
    "0.00E+00", "##0.0E+0", "0E-0", "# ?/?", "# ??/??", "?/8", "0.0,", "#,##0,,",
    "00000", "#.##", "?.??", "0.0#", "000\\-0000", "000-0000",
    "\"x\"0\"y\"", "\\#0", "0 \"pz\"", "0;-0;\"zero\"", "0;(0)", "0.00_);(0.00)",
    "[Red]0;[Blue]-0", "-0", "0;0-", "0.00;-0.00;0", "[<10]0.0;[>=10]0",
    "[>100]\"big\";\"small\"", "[<0]\"neg\";[>0]\"pos\";\"zero\"",
    "[<=99]0.0;0", "d/m/yyyy", "dd-mmm-yy", "mmmm", "dddd", "yyyy-mm-dd hh:mm:ss",
    "h:mm AM/PM", "h:mm:ss", "[h]:mm:ss", "[h]:mm:ss.00", "mm:ss.0", "[mm]:ss",
    "[ss]", "hh:mm:ss.000", "d mmmm yyyy", "mmm-yy", "yy", "m/d", "0.000%",
    "#,##0.00 \"EUR\"", "$#,##0.00", "(0)", "+0;-0;0", "0.00E+00;-0.00E+00",
    "@",
]


def main():
    out_path = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                            "text_cases.tsv")
    with tempfile.TemporaryDirectory() as tmp:
        book = openpyxl.Workbook()
        sheet = book.active
        for i, value in enumerate(VALUES):
            sheet.cell(row=i + 2, column=1, value=value)
        for j, code in enumerate(CODES):
            sheet.cell(row=1, column=j + 2, value=code)
            for i in range(len(VALUES)):
                col = openpyxl.utils.get_column_letter(j + 2)
                sheet.cell(row=i + 2, column=j + 2,
                           value="=TEXT($A%d,%s$1)" % (i + 2, col))
        src = os.path.join(tmp, "text.xlsx")
        book.save(src)
        env = dict(os.environ, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        subprocess.run(
            ["soffice", "-env:UserInstallation=file://" + tmp + "/profile",
             "--headless", "--convert-to",
             "csv:Text - txt - csv (StarCalc):9,34,76,1,,1033", "--outdir", tmp,
             src], check=True, env=env, stdout=subprocess.DEVNULL)
        with open(os.path.join(tmp, "text.csv"), encoding="utf-8") as f:
            rows = list(csv.reader(f, delimiter="\t"))
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("# TEXT(value; code) computed by LibreOffice (en-US): "
                  "value <TAB> code <TAB> result. Made by make_text_cases.py.\n")
        for i, value in enumerate(VALUES):
            for j, code in enumerate(CODES):
                out.write("%r\t%s\t%s\n" % (value, code, rows[i + 1][j + 1]))


if __name__ == "__main__":
    sys.exit(main())
