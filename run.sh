#!/usr/bin/env bash
# Installs what is missing, builds Numira (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-debian
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release
exec build/release/src/cli/numira-cli "$@"
