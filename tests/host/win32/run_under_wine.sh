#!/usr/bin/env bash
# Runs the Windows layer's check program once under wine on an X server of its own and reports
# how long that took. Usage: run_under_wine.sh <check.exe> <wine prefix folder>
# Exit code 77 (a skipped test) only when wine or Xvfb is missing.
set -uo pipefail
exe=$1
prefix=$2
wine=${TARVOLT_WINE64:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
if [[ ! -x $wine ]] || ! command -v Xvfb >/dev/null; then
  echo "SKIPPED: wine64 or Xvfb is not installed (scripts/setup installs them)"
  exit 77
fi

# The prefix lives in the build folder and is made on the first run (20 s and more); later runs
# reuse it. The check program sets every registry value it reads, so nothing of an earlier run
# matters.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEARCH=win64
mkdir -p "$prefix"
made=reused
[[ -e $prefix/system.reg ]] || made=made
started=$(date +%s%N)

# A screen larger than the 144 DPI window (1920 × 1080), so that wine does not clamp it.
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 1 400); do
  [[ -s $work/display ]] && break
  sleep 0.05
done
if [[ ! -s $work/display ]]; then
  echo "Xvfb did not start:"
  cat "$work/xvfb.log"
  exit 1
fi
export DISPLAY=:$(tr -d '\n' <"$work/display")

"$wine" "$exe" "Привет, мир" "😀🛰" "два слова" "" end
code=$?
"$wineserver" -k 2>/dev/null
ended=$(date +%s%N)
echo "wine run: $(((ended - started) / 1000000)) ms (prefix $made)"
exit $code
