#!/usr/bin/env bash
# Runs the Windows layer's check program once under wine on a private Xvfb screen and reports how
# long wine took to start. Usage: run_under_wine.sh <check.exe> <wine prefix folder>
# Exit code 77 (a skipped test) only when wine or Xvfb is missing.
set -uo pipefail
exe=$1
prefix=$2
wine=${TARVOLT_WINE64:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
if [[ ! -x $wine ]] || ! command -v xvfb-run >/dev/null; then
  echo "SKIPPED: wine64 or xvfb-run is not installed (scripts/setup installs them)"
  exit 77
fi

# The prefix lives in the build folder and is made on the first run (about 20 s); later runs
# reuse it. The check program sets every registry value it reads, so nothing of an earlier run
# matters.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
mkdir -p "$prefix"
started=$(date +%s%N)
# A screen larger than the 144 DPI window (1920 × 1080), so that wine does not clamp it.
xvfb-run -a -s "-screen 0 2560x1600x24" bash -c '
  "$0" "$1" "Привет, мир" "😀🛰" "два слова" "" end
  code=$?
  "$2" -k 2>/dev/null
  exit $code' "$wine" "$exe" "$wineserver"
code=$?
ended=$(date +%s%N)
echo "wine run: $(((ended - started) / 1000000)) ms (prefix $([[ -e $prefix/.made ]] && echo reused || echo made))"
touch "$prefix/.made"
exit $code
