#!/usr/bin/env bash
# Installs what is missing, checks the sources (formatting, the direction of
# includes between layers), builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-debian --test
scripts/check-format
scripts/check-layers
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNUMIRA_SANITIZE=ON \
  -DNUMIRA_BENCH=OFF -DNUMIRA_WERROR=ON >/dev/null
cmake --build build/asan
cd build/asan
ctest --output-on-failure -j2 --timeout 1200
