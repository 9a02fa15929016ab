#!/usr/bin/env bash
# Loads and saves one large XLSX workbook (100,000 rows x 10 columns:
# numbers, one cell in five a text of 5,000 distinct ones, a formula column)
# with Numira and its peers in one run, on the same file and the same data:
#   load: Numira, openpyxl, SheetJS (npm "xlsx")
#   save: Numira, libxlsxwriter (a small C program built here)
# and prints each time, the peak memory and the ratios. Needs
# scripts/setup-debian --bench; SheetJS is installed under build/ by npm.
#
#   bench/compare_xlsx.sh [BUILD_DIR]     (default build/xlsx-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=${1:-build/xlsx-bench}
mkdir -p "$work"
work=$(cd "$work" && pwd)

echo "== building (Release)"
cmake -S "$root" -B "$work/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DNUMIRA_TESTS=OFF -DNUMIRA_BENCH=ON -DNUMIRA_APP=OFF >/dev/null
cmake --build "$work/release" --target xlsx_bench -j2 >/dev/null
bench="$work/release/bench/xlsx_bench"

data="$work/data.xlsx"
echo "== writing the workbook ($data)"
"$bench" --generate="$data"
ls -l "$data" | awk '{printf "   %.1f MB\n", $5 / 1e6}'

# Peak resident memory (MB) of a command, its output into a file.
peak() {
  local out=$1
  shift
  /usr/bin/time -f "%M" -o "$work/peak.txt" "$@" >"$out" 2>&1
  awk '{printf "%.0f", $1 / 1024}' "$work/peak.txt"
}

# Each program prints "WALL CPU" in seconds, the best of its repetitions
# (CPU: the process's user and system time, which other work on a busy
# machine disturbs less than the wall clock).
best_of_json() {
  python3 -c '
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("run_type", "iteration") == "iteration"]
print("%.3f %.3f" % (min(b["real_time"] for b in runs) / 1000,
                     min(b["cpu_time"] for b in runs) / 1000))' "$1"
}

# The smaller of two numbers, either of which may be empty.
min() {
  if [[ -z "$1" ]] || awk "BEGIN{exit !($2 < $1)}"; then echo "$2"; else echo "$1"; fi
}

# Numira's loads take a fraction of a second, openpyxl's ten: the machine's
# speed drifts over that time, so Numira loads in rounds before, between and
# after the openpyxl runs, and each program's best time counts.
numira_load=""
numira_load_cpu=""
numira_load_peak=0
numira_load_round() {
  local p t c
  p=$(peak "$work/numira_load.json" env NUMIRA_XLSX_BENCH_FILE="$data" \
    "$bench" --benchmark_filter=BM_LoadXLSX --benchmark_repetitions=2 \
    --benchmark_format=json)
  read -r t c < <(best_of_json "$work/numira_load.json")
  numira_load=$(min "$numira_load" "$t")
  numira_load_cpu=$(min "$numira_load_cpu" "$c")
  if ((p > numira_load_peak)); then numira_load_peak=$p; fi
}

cat >"$work/openpyxl_load.py" <<'PY'
import sys, time
import openpyxl
t, c = time.perf_counter(), time.process_time()
wb = openpyxl.load_workbook(sys.argv[1])
n = sum(1 for row in wb.active.iter_rows() for c in row if c.value is not None)
print("%.3f %.3f %d" % (time.perf_counter() - t, time.process_time() - c, n))
PY

echo "== Numira and openpyxl (load), alternating"
numira_load_round
openpyxl_load=""
openpyxl_load_cpu=""
openpyxl_peak=0
for _ in 1 2; do
  p=$(peak "$work/openpyxl.txt" /usr/bin/python3 "$work/openpyxl_load.py" "$data")
  read -r t c _ <"$work/openpyxl.txt"
  openpyxl_load=$(min "$openpyxl_load" "$t")
  openpyxl_load_cpu=$(min "$openpyxl_load_cpu" "$c")
  if ((p > openpyxl_peak)); then openpyxl_peak=$p; fi
  numira_load_round
done

echo "== Numira (save)"
numira_save_peak=$(peak "$work/numira_save.json" env NUMIRA_XLSX_BENCH_FILE="$data" \
  "$bench" --benchmark_filter=BM_SaveXLSX --benchmark_repetitions=3 \
  --benchmark_format=json)
read -r numira_save numira_save_cpu < <(best_of_json "$work/numira_save.json")

echo "== SheetJS"
# SheetJS from build/node (shared with bench/compare_recalc.sh) when it is
# there, otherwise installed by npm beside the data.
mkdir -p "$work/js"
if [[ -d "$root/build/node/node_modules/xlsx" ]]; then
  export NODE_PATH="$root/build/node/node_modules"
elif [[ ! -d "$work/js/node_modules/xlsx" ]]; then
  npm install --silent --no-audit --no-fund --prefix "$work/js" xlsx >/dev/null
fi
cat >"$work/js/load.js" <<'EOF'
const XLSX = require('xlsx');
let best = Infinity, bestCpu = Infinity, cells = 0;
for (let i = 0; i < 3; ++i) {
  const t = process.hrtime.bigint(), c = process.cpuUsage();
  const wb = XLSX.readFile(process.argv[2]);
  const ws = wb.Sheets[wb.SheetNames[0]];
  cells = Object.keys(ws).filter(k => k[0] !== '!').length;
  const u = process.cpuUsage(c);
  best = Math.min(best, Number(process.hrtime.bigint() - t) / 1e9);
  bestCpu = Math.min(bestCpu, (u.user + u.system) / 1e6);
}
console.log(best.toFixed(3) + ' ' + bestCpu.toFixed(3) + ' ' + cells);
EOF
sheetjs_peak=$(peak "$work/sheetjs.txt" node "$work/js/load.js" "$data")
read -r sheetjs_load sheetjs_load_cpu _ <"$work/sheetjs.txt"

echo "== libxlsxwriter"
cat >"$work/lxw_save.c" <<'EOF'
#include <stdio.h>
#include <stdint.h>
#include <time.h>
#include <xlsxwriter.h>

static double Seconds(clockid_t clock) {
  struct timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

/* The same workbook as xlsx_bench's: the same generator, the same cells. */
int main(int argc, char** argv) {
  double wall = Seconds(CLOCK_MONOTONIC);
  double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  char texts[5000][16];
  for (int i = 0; i < 5000; ++i) snprintf(texts[i], sizeof texts[i], "testo %d", i);
  uint32_t state = 12345;
  lxw_workbook* wb = workbook_new(argv[1]);
  lxw_worksheet* ws = workbook_add_worksheet(wb, NULL);
  char formula[64];
  for (int r = 0; r < 100000; ++r) {
    for (int c = 0; c < 9; ++c) {
      state = state * 1103515245u + 12345u;
      uint32_t v = state >> 8;
      if (v % 5 == 0) {
        worksheet_write_string(ws, r, c, texts[(v / 5) % 5000], NULL);
      } else {
        worksheet_write_number(ws, r, c, (v % 1000000) / 100.0, NULL);
      }
    }
    snprintf(formula, sizeof formula, "=SUM(A%d:I%d)", r + 1, r + 1);
    worksheet_write_formula(ws, r, 9, formula, NULL);
  }
  lxw_error e = workbook_close(wb);
  printf("%.3f %.3f\n", Seconds(CLOCK_MONOTONIC) - wall,
         Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu);
  return e == LXW_NO_ERROR ? 0 : 1;
}
EOF
cc -O2 -o "$work/lxw_save" "$work/lxw_save.c" -lxlsxwriter
lxw_best=""
lxw_best_cpu=""
for _ in 1 2 3; do
  read -r t c < <("$work/lxw_save" "$work/lxw.xlsx")
  lxw_best=$(min "$lxw_best" "$t")
  lxw_best_cpu=$(min "$lxw_best_cpu" "$c")
done
lxw_peak=$(peak "$work/lxw.txt" "$work/lxw_save" "$work/lxw.xlsx")

echo
printf "%-16s %-6s %10s %10s %10s\n" "program" "what" "wall s" "CPU s" "peak MB"
printf "%-16s %-6s %10s %10s %10s\n" "Numira" "load" "$numira_load" "$numira_load_cpu" "$numira_load_peak"
printf "%-16s %-6s %10s %10s %10s\n" "openpyxl" "load" "$openpyxl_load" "$openpyxl_load_cpu" "$openpyxl_peak"
printf "%-16s %-6s %10s %10s %10s\n" "SheetJS" "load" "$sheetjs_load" "$sheetjs_load_cpu" "$sheetjs_peak"
printf "%-16s %-6s %10s %10s %10s\n" "Numira" "save" "$numira_save" "$numira_save_cpu" "$numira_save_peak"
printf "%-16s %-6s %10s %10s %10s\n" "libxlsxwriter" "save" "$lxw_best" "$lxw_best_cpu" "$lxw_peak"
echo
awk -v n="$numira_load" -v o="$openpyxl_load" -v s="$sheetjs_load" \
    -v ns="$numira_save" -v l="$lxw_best" -v m="$numira_load_peak" \
    -v nc="$numira_load_cpu" -v oc="$openpyxl_load_cpu" -v sc="$sheetjs_load_cpu" \
    -v nsc="$numira_save_cpu" -v lc="$lxw_best_cpu" 'BEGIN {
  printf "load: %.1fx faster than openpyxl (CPU %.1fx; target 20x), %.1fx faster than SheetJS (CPU %.1fx; target 3x)\n", o / n, oc / nc, s / n, sc / nc
  printf "save: %.2fx the time of libxlsxwriter (CPU %.2fx; target at most 1x)\n", ns / l, nsc / lc
  printf "peak memory while loading: %d MB (target at most 250 MB)\n", m
}'
