#!/usr/bin/env bash
# Installs what is missing, builds Numira (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-debian
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target numira numira-cli
# Numira reads its installation folder from a configuration file: the one
# named by NUMIRA_CONFIG, else /etc/numira/numira.conf. When neither exists,
# a user-level one is made (once) so that a fresh machine starts cleanly.
if [[ -z "${NUMIRA_CONFIG:-}" && ! -f /etc/numira/numira.conf ]]; then
  config_dir="${XDG_CONFIG_HOME:-${HOME:?}/.config}/numira"
  export NUMIRA_CONFIG="$config_dir/numira.conf"
  if [[ ! -f "$NUMIRA_CONFIG" ]]; then
    mkdir -p "$config_dir/bin"
    printf '[Numira]\nBinPath=%s\n' "$config_dir/bin" >"$NUMIRA_CONFIG"
  fi
fi
exec build/release/src/app/numira "$@"
