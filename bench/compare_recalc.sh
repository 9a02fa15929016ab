#!/usr/bin/env bash
# Full recalculation of the 100,000-formula sheet: Numira against
# HyperFormula (npm), in one run. Prints both times and their ratio.
#
#   bench/compare_recalc.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
# Node may come from elsewhere than Debian (its npm then conflicts with
# Debian's): only a machine without node needs the packages.
command -v node >/dev/null || scripts/setup-debian --bench
build=${1:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUMIRA_BENCH=ON >/dev/null
cmake --build "$build" --target formula_bench -j2 >/dev/null
node_dir=build/node
if [[ ! -d $node_dir/node_modules/hyperformula ]]; then
  mkdir -p "$node_dir"
  (cd "$node_dir" && npm init -y >/dev/null && npm install --no-audit --no-fund hyperformula@2 >/dev/null)
fi
ours=$("$build"/bench/formula_bench --benchmark_filter='BM_(Recalculate|Build)100k' \
  --benchmark_format=json --benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
theirs=$(NODE_PATH=$node_dir/node_modules node bench/compare_recalc.js)
python3 - "$ours" "$theirs" <<'PY'
import json, sys
ours = {b["run_name"]: b for b in json.loads(sys.argv[1])["benchmarks"]
        if b.get("aggregate_name") == "median"}
hf = json.loads(sys.argv[2])
recalc = ours["BM_Recalculate100k"]["real_time"]
build = ours["BM_Build100k"]["real_time"]
print(f"full recalculation: Numira {recalc:.1f} ms, HyperFormula {hf['recalc_ms']:.1f} ms, "
      f"ratio {hf['recalc_ms'] / recalc:.2f}x")
print(f"build and compute:  Numira {build:.1f} ms, HyperFormula {hf['build_ms']:.1f} ms, "
      f"ratio {hf['build_ms'] / build:.2f}x")
PY
