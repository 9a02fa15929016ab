#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-debian --test
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNUMIRA_SANITIZE=ON \
  -DNUMIRA_BENCH=OFF >/dev/null
cmake --build build/asan
cd build/asan
ctest --output-on-failure -j2 --timeout 1200
