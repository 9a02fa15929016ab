#!/usr/bin/env bash
# Loads and saves one Excel 97-2003 workbook at the format's size (65,000
# rows x 10 columns: numbers, one cell in five a text of 5,000 distinct
# ones, a SUM formula column) with Numira and its peers in one run:
#   load: Numira, xlrd
#   save: Numira, xlwt (the same data, built in Python)
# and prints each time (the best of its runs), the peak memory and the
# ratios. Needs scripts/setup-debian --bench.
#
#   bench/compare_xls.sh [BUILD_DIR]     (default build/xls-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=${1:-build/xls-bench}
mkdir -p "$work"
work=$(cd "$work" && pwd)
py=/usr/bin/python3  # Debian's, with python3-xlrd and python3-xlwt

echo "== building (Release)"
cmake -S "$root" -B "$work/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DNUMIRA_TESTS=OFF -DNUMIRA_BENCH=ON -DNUMIRA_APP=OFF >/dev/null
cmake --build "$work/release" --target xls_bench -j2 >/dev/null
bench="$work/release/bench/xls_bench"

data="$work/data.xls"
"$bench" --write="$data"
ls -l "$data" | awk '{printf "== the workbook: %.1f MB\n", $5 / 1e6}'

# Peak resident memory (MB) of a command; its output into a file.
peak() {
  local out=$1
  shift
  /usr/bin/time -f "%M" -o "$work/peak.txt" "$@" >"$out" 2>&1
  awk '{printf "%.0f", $1 / 1024}' "$work/peak.txt"
}

# "WALL CPU" in seconds, the best of a Google Benchmark JSON's runs.
best_of_json() {
  "$py" -c '
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("run_type", "iteration") == "iteration"]
print("%.3f %.3f" % (min(b["real_time"] for b in runs) / 1000,
                     min(b["cpu_time"] for b in runs) / 1000))' "$1"
}

cat >"$work/xlrd_load.py" <<'PY'
import sys, time
import xlrd
t, c = time.perf_counter(), time.process_time()
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
n = sum(1 for r in range(sheet.nrows) for v in sheet.row_values(r) if v != "")
print("%.3f %.3f %d" % (time.perf_counter() - t, time.process_time() - c, n))
PY

cat >"$work/xlwt_save.py" <<'PY'
import sys, time
import xlwt
rows = int(sys.argv[2])
state = 12345
def nxt():
    global state
    state = (state * 1103515245 + 12345) & 0xFFFFFFFF
    return state >> 8
texts = ["testo %d" % i for i in range(5000)]
t, c = time.perf_counter(), time.process_time()
book = xlwt.Workbook()
sheet = book.add_sheet("Foglio1")
for r in range(rows):
    row = sheet.row(r)
    for col in range(9):
        v = nxt()
        row.write(col, texts[(v // 5) % 5000] if v % 5 == 0 else (v % 1000000) / 100.0)
    row.write(9, xlwt.Formula("SUM(A%d:I%d)" % (r + 1, r + 1)))
book.save(sys.argv[1])
print("%.3f %.3f" % (time.perf_counter() - t, time.process_time() - c))
PY

best() {  # the smaller of two numbers, the first possibly empty
  if [[ -z "$1" ]] || awk "BEGIN{exit !($2 < $1)}"; then echo "$2"; else echo "$1"; fi
}

nl=""; nlc=""; np_load=0; np_file=0; ns=""; nsc=""; np_save=0
xl=""; xlc=""; xp=0; ws=""; wsc=""; wp=0
for round in 1 2 3; do
  echo "== round $round"
  p=$(peak "$work/n_load.json" "$bench" --benchmark_filter=BM_LoadXLS \
    --benchmark_repetitions=2 --benchmark_format=json)
  read -r t c < <(best_of_json "$work/n_load.json")
  nl=$(best "$nl" "$t"); nlc=$(best "$nlc" "$c"); ((p > np_load)) && np_load=$p
  p=$(peak "$work/n_file.txt" "$bench" --load="$data")
  ((p > np_file)) && np_file=$p
  p=$(peak "$work/xlrd.txt" "$py" "$work/xlrd_load.py" "$data")
  read -r t c _ <"$work/xlrd.txt"
  xl=$(best "$xl" "$t"); xlc=$(best "$xlc" "$c"); ((p > xp)) && xp=$p
  p=$(peak "$work/n_save.json" "$bench" --benchmark_filter=BM_SaveXLS \
    --benchmark_repetitions=2 --benchmark_format=json)
  read -r t c < <(best_of_json "$work/n_save.json")
  ns=$(best "$ns" "$t"); nsc=$(best "$nsc" "$c"); ((p > np_save)) && np_save=$p
  p=$(peak "$work/xlwt.txt" "$py" "$work/xlwt_save.py" "$work/xlwt.xls" 65000)
  read -r t c <"$work/xlwt.txt"
  ws=$(best "$ws" "$t"); wsc=$(best "$wsc" "$c"); ((p > wp)) && wp=$p
done

ratio() { awk "BEGIN{printf \"%.1f\", $1 / $2}"; }
printf '%-22s %8s %8s %9s\n' "" "wall s" "cpu s" "peak MB"
printf '%-22s %8s %8s %9s\n' "load Numira" "$nl" "$nlc" "$np_load"
printf '%-22s %8s %8s %9s\n' "load Numira, file only" "" "" "$np_file"
printf '%-22s %8s %8s %9s\n' "load xlrd" "$xl" "$xlc" "$xp"
printf '%-22s %8s %8s %9s\n' "save Numira" "$ns" "$nsc" "$np_save"
printf '%-22s %8s %8s %9s\n' "save xlwt" "$ws" "$wsc" "$wp"
echo "load: Numira is $(ratio "$xl" "$nl")x faster than xlrd (CPU $(ratio "$xlc" "$nlc")x)"
echo "save: Numira is $(ratio "$ws" "$ns")x faster than xlwt (CPU $(ratio "$wsc" "$nsc")x)"
echo "(Numira's load and save peaks include generating the workbook in memory"
echo " first; \"file only\" loads the written file alone, as xlrd does)"
echo "(the load's time leaves out freeing the workbook, as xlrd's does)"
