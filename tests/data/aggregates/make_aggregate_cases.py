#!/usr/bin/python3
"""Regenerates aggregate_cases.tsv: aggregate, criteria and conditional
functions over a column holding numbers, numeric texts, a date text,
booleans, an empty cell and texts (A1:A9) and one holding an error (B1:B3),
and over constant arguments, computed by LibreOffice headless (en-US).

    tests/data/aggregates/make_aggregate_cases.py   (needs openpyxl and soffice)

The test (tests/functions/aggregate_cases_test.cc) fills the same cells.
"""
import csv
import os
import subprocess
import sys
import tempfile

import openpyxl

# Functions a workbook names with the "_xlfn." prefix.
NEWER = ["VAR.S", "VAR.P", "STDEV.S", "STDEV.P", "AGGREGATE"]
# LibreOffice's own error codes, written to files as #VALUE!.
PEER_ERRORS = {"Err:502": "#VALUE!", "Err:504": "#VALUE!"}


def in_file(formula):
    for name in NEWER:
        formula = formula.replace(name + "(", "_xlfn." + name + "(")
    return formula

# A1:A9 and B1:B3; None is an empty cell.
COLUMN_A = [5, "12", "2024-03-15", True, None, 7.5, "abc", -2, False]
COLUMN_B = [1, "=1/0", 3]

FORMULAS = [
    # Sums and products: cells give numbers only.
    "SUM(A1:A9)", "PRODUCT(A1:A9)", "SUMSQ(A1:A9)", "SUM(A2,A4)",
    "SUM(5,\"12\",TRUE)", "PRODUCT(2,\"3\",TRUE)", "SUMSQ(2,\"3\")",
    # Counts.
    "COUNT(A1:A9)", "COUNTA(A1:A9)", "COUNTBLANK(A1:A9)", "COUNT(A2,A4)",
    "COUNT(5,\"12\",TRUE,\"x\")", "COUNTA(5,\"12\",TRUE,\"x\")",
    # Means and extremes, plain and A.
    "AVERAGE(A1:A9)", "AVERAGEA(A1:A9)", "MAX(A1:A9)", "MAXA(A1:A9)",
    "MIN(A1:A9)", "MINA(A1:A9)", "AVERAGE(5,\"12\",TRUE)", "MAX(\"12\",3)",
    "MIN(TRUE,3)", "MAXA(A2:A3)", "AVERAGEA(A2,A4)",
    # Dispersion.
    "VAR(A1:A9)", "VAR.S(A1:A9)", "VARA(A1:A9)", "VAR.P(A1:A9)",
    "VARPA(A1:A9)", "STDEV(A1:A9)", "STDEV.S(A1:A9)", "STDEVA(A1:A9)",
    "STDEV.P(A1:A9)", "STDEVPA(A1:A9)", "DEVSQ(A1:A9)", "AVEDEV(A1:A9)",
    "VAR.S(5,\"12\",TRUE)", "SKEW(A1:A9)", "KURT(A1:A9,1,2)",
    # Order statistics and lists.
    "MEDIAN(A1:A9)", "LARGE(A1:A9,1)", "LARGE(A1:A9,3)", "SMALL(A1:A9,1)",
    "PERCENTILE(A1:A9,0.5)", "QUARTILE(A1:A9,1)", "RANK(5,A1:A9)",
    "MEDIAN(5,\"12\",TRUE)", "GEOMEAN(A1:A9)", "HARMEAN(A1:A9)",
    "MODE(A1:A9,5)",
    # Money.
    "NPV(0.1,A1:A9)", "NPV(0.1,5,\"12\",TRUE)",
    # Subtotals.
    "SUBTOTAL(9,A1:A9)", "SUBTOTAL(2,A1:A9)", "SUBTOTAL(3,A1:A9)",
    "SUBTOTAL(1,A1:A9)", "AGGREGATE(9,6,B1:B3)", "AGGREGATE(4,6,A1:B9)",
    # Errors in the cells.
    "SUM(B1:B3)", "COUNT(B1:B3)", "COUNTA(B1:B3)", "MAX(B1:B3)",
    # Criteria.
    "COUNTIF(A1:A9,\">=45292\")", "COUNTIF(A1:A9,\">\"&DATE(2000,1,1))",
    "COUNTIF(A1:A9,\"12\")", "COUNTIF(A1:A9,12)", "COUNTIF(A1:A9,TRUE)",
    "COUNTIF(A1:A9,\"<>abc\")", "COUNTIF(A1:A9,\">0\")",
    "COUNTIF(A1:A9,\"<\"&\"b\")", "COUNTIF(A1:A9,\"\")", "COUNTIF(A1:A9,\"*\")",
    "COUNTIF(B1:B3,\"#DIV/0!\")", "COUNTIF(B1:B3,\"<>1\")",
    "SUMIF(A1:A9,\">0\")", "SUMIF(B1:B3,\">0\")", "SUMIF(A1:A9,\"<>abc\")",
    "AVERAGEIF(A1:A9,\">0\")", "SUMIF(A1:A9,\"12\")",
    "COUNTIFS(A1:A9,\">0\",A1:A9,\"<10\")", "SUMIFS(A1:A9,A1:A9,\"<>x\")",
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        book = openpyxl.Workbook()
        sheet = book.active
        for i, v in enumerate(COLUMN_A):
            if v is not None:
                sheet.cell(row=i + 1, column=1, value=v)
                if isinstance(v, str):
                    sheet.cell(row=i + 1, column=1).data_type = "s"
        for i, v in enumerate(COLUMN_B):
            sheet.cell(row=i + 1, column=2, value=v)
        for i, f in enumerate(FORMULAS):
            sheet.cell(row=i + 1, column=5, value="=" + in_file(f))
        src = os.path.join(tmp, "aggregates.xlsx")
        book.save(src)
        env = dict(os.environ, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        subprocess.run(
            ["soffice", "-env:UserInstallation=file://" + tmp + "/profile",
             "--headless", "--convert-to",
             "csv:Text - txt - csv (StarCalc):9,34,76,1,,1033,false,false,false",
             "--outdir", tmp, src],
            check=True, env=env, stdout=subprocess.DEVNULL)
        with open(os.path.join(tmp, "aggregates.csv"), encoding="utf-8") as f:
            rows = list(csv.reader(f, delimiter="\t"))
    with open(os.path.join(here, "aggregate_cases.tsv"), "w",
              encoding="utf-8") as out:
        out.write("# Computed by LibreOffice with make_aggregate_cases.py: "
                  "formula <TAB> value as the peer shows it "
                  "(its Err:502 and Err:504 as the #VALUE! it writes to files)."
                  "\n")
        for i, f in enumerate(FORMULAS):
            value = rows[i][4]
            out.write("%s\t%s\n" % (f, PEER_ERRORS.get(value, value)))


if __name__ == "__main__":
    sys.exit(main())
