#!/usr/bin/env bash
# Measures, side by side in one run, how long a whole job takes to prepare and how much
# memory it needs: jetdesk-cli render --no-output (load, place, bands, every frame
# rasterised, mapped and packed) against hp2xx rasterising the same marker at 300 dpi.
# Usage: scripts/compare-hp2xx.sh [WIDTH_M LENGTH_M]   (default 1.8 x 20 m)
set -euo pipefail
cd "$(dirname "$0")/.."
width="${1:-1.8}"
length="${2:-20}"
runs=3

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
for tool in hp2xx /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq hp2xx time
  fi
done

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j 2 --target jetdesk-cli jetdesk-markergen >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
marker="$work/marker.plt"
build/release/tools/markergen/jetdesk-markergen --width-m "$width" --length-m "$length" \
  --seed 1 -o "$marker"
echo "marker: ${width} m x ${length} m, $(stat -c %s "$marker") bytes"

# best_of COMMAND...: the shortest elapsed seconds and the largest peak KB of $runs runs.
best_of() {
  local best="" peak=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    read -r seconds kb <"$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($seconds < $best)}"; then best="$seconds"; fi
    if [ "$kb" -gt "$peak" ]; then peak="$kb"; fi
  done
  echo "$best $peak"
}

# A two-cartridge plotter, so that every pass is mapped and packed.
read -r jet_s jet_kb < <(best_of build/release/tools/jetdesk-cli/jetdesk-cli \
  --config samples/config.ini render "$marker" --no-output)
read -r hp_s hp_kb < <(best_of hp2xx -m pbm -d 300 -t -f "$work/marker.pbm" "$marker")

awk -v js="$jet_s" -v jk="$jet_kb" -v hs="$hp_s" -v hk="$hp_kb" 'BEGIN {
  printf "jetdesk-cli render --no-output: %.2f s, %.1f MB peak\n", js, jk / 1024
  printf "hp2xx -m pbm -d 300 -t:         %.2f s, %.1f MB peak\n", hs, hk / 1024
  printf "jetdesk is %.1fx faster and needs %.1fx less memory (goals: 5x and 5x)\n", hs / js, hk / jk
}'
