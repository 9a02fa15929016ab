#!/usr/bin/env bash
# The real program under an X server, with a window manager when one is
# installed and an Italian keyboard, typed into by xdotool as a user types:
# an edit interrupted by Shift, Ctrl and F5 (which once crashed it),
# formulas with the Italian punctuation, AltGr characters, an accented
# word. Saved with Ctrl+S under the name the command line gave, and read
# back with numira-cli.
#   typing_e2e.sh NUMIRA NUMIRA_CLI
# Exits with 77 (skipped) when Xvfb, xdotool or setxkbmap is missing.
set -euo pipefail
numira=$1
cli=$2
for tool in Xvfb xdotool setxkbmap; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

dir=$(mktemp -d /tmp/numira-e2e-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  [[ -f $dir/numira.log ]] && cat "$dir/numira.log" >&2
  exit 1
}

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" \
  2>"$dir/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $dir/display ]] && break; sleep 0.1; done
[[ -s $dir/display ]] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$dir/display")"
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 0.5
fi
setxkbmap -layout it

printf '[Numira]\nBinPath=%s\n' "$dir" >"$dir/numira.conf"
NUMIRA_CONFIG="$dir/numira.conf" XDG_CONFIG_HOME="$dir/config" \
  LC_ALL=it_IT.UTF-8 QT_QPA_PLATFORM=xcb \
  ASAN_OPTIONS=detect_leaks=0 \
  "$numira" "/OUTPUT:$dir/scritto.xlsx" >"$dir/numira.log" 2>&1 &
app=$!
pids+=("$app")

window=$(timeout 60 xdotool search --sync --onlyvisible --name Numira |
  head -1) || true
[[ -n $window ]] || fail "no window"
if command -v openbox >/dev/null; then
  xdotool windowactivate --sync "$window"
else
  xdotool windowfocus --sync "$window"
fi
sleep 1

type_text() { xdotool type --delay 30 "$1"; }
key() { xdotool key --delay 30 "$@"; }
alive() { kill -0 "$app" 2>/dev/null || fail "the program ended ($1)"; }

# The keyboard is on the grid from the start: A1, A2, A3.
type_text '1'; key Return
type_text '2,5'; key Return
type_text '3'; key Return
# Keys with no text in the middle of an edit, then Esc.
type_text 'ab'; key shift; key ctrl; key F5; key alt
sleep 0.5
alive "keys without text during an edit"
key Escape
key ctrl+Home; key Right
type_text '=SE(A1>2;"alto";"basso")'; key Return
type_text '=SOMMA(A1:A3)'; key Return
type_text 'x@y.it €5 [1]'; key Return
type_text '=somma(a1:a3'; key Return
type_text 'Perché'; key Return
alive "typing"
key ctrl+s
for _ in $(seq 200); do [[ -s $dir/scritto.xlsx ]] && break; sleep 0.1; done
sleep 1
alive "saving"
[[ -s $dir/scritto.xlsx ]] || fail "nothing saved"

"$cli" --regional it-IT dump "$dir/scritto.xlsx" >"$dir/dump.txt" ||
  fail "numira-cli could not read the file"
cat "$dir/dump.txt"
tab=$'\t'
expect() {
  grep -qxF "$1" "$dir/dump.txt" || fail "expected the line: $1"
}
expect "Foglio1${tab}A1${tab}n${tab}1.0${tab}${tab}GENERAL"
expect "Foglio1${tab}A2${tab}n${tab}2.5${tab}${tab}GENERAL"
expect "Foglio1${tab}A3${tab}n${tab}3.0${tab}${tab}GENERAL"
expect "Foglio1${tab}B1${tab}s${tab}basso${tab}=IF(A1>2,\"alto\",\"basso\")${tab}GENERAL"
expect "Foglio1${tab}B2${tab}n${tab}6.5${tab}=SUM(A1:A3)${tab}GENERAL"
expect "Foglio1${tab}B3${tab}s${tab}x@y.it €5 [1]${tab}${tab}GENERAL"
expect "Foglio1${tab}B4${tab}n${tab}6.5${tab}=SUM(A1:A3)${tab}GENERAL"
expect "Foglio1${tab}B5${tab}s${tab}Perché${tab}${tab}GENERAL"
[[ $(wc -l <"$dir/dump.txt") -eq 8 ]] || fail "other cells than expected"
echo "typed, saved and read back"
