#!/usr/bin/env bash
# The whole-process figures of a job on the generated 1.8 m x 20 m marker, side by side
# with hp2xx in one run: preparing the whole job (jetdesk-cli render --no-output: load,
# place, bands, every frame rasterised, mapped and packed) against hp2xx rasterising the
# same file at 300 dpi (-t, true size), the peak memory of both, and jetdesk-cli info's
# reading speed. Prints a table with the ratios and the goals; exit status 1 when a goal
# is missed. A benchmark, not a test: the machine's load moves the times, so each figure
# is the best of several runs, taken in turns.
# Usage: scripts/bench.sh [WIDTH_M LENGTH_M]   (default 1.8 x 20 m; BENCH_RUNS=N, default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
width="${1:-1.8}"
length="${2:-20}"
runs="${BENCH_RUNS:-5}"

# Goals: times faster and times less memory than hp2xx, MB/s of info.
goal_speed=10
goal_memory=8
goal_info=150

for tool in hp2xx /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench: $tool is needed (scripts/bootstrap.sh installs it)" >&2
    exit 2
  fi
done

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJETDESK_WERROR=ON \
  >/dev/null
cmake --build build/release -j 2 --target jetdesk-cli jetdesk-markergen >/dev/null
cli=(build/release/tools/jetdesk-cli/jetdesk-cli --config samples/config.ini)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
marker="$work/marker.plt"
build/release/tools/markergen/jetdesk-markergen --width-m "$width" --length-m "$length" \
  --seed 1 -o "$marker"
bytes=$(stat -c %s "$marker")

# measure NAME COMMAND...: one run; appends "seconds peak-KiB cpu-seconds" to $work/NAME.
measure() {
  local name="$1"
  shift
  /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$@" >/dev/null 2>&1
  cat "$work/time" >>"$work/$name"
}

# Other work on the machine stretches wall times; the load average says how much there was.
load_before=$(cut -d' ' -f1 /proc/loadavg)
for _ in $(seq "$runs"); do
  measure render "${cli[@]}" render --no-output "$marker"
  measure info "${cli[@]}" info "$marker"
  measure hp2xx hp2xx -q -m pbm -d 300 -t -f "$work/marker.pbm" "$marker"
  rm -f "$work/marker.pbm"
done

# best NAME: the shortest seconds, the largest peak KiB and the least processor seconds
# (user and system, all threads) of its runs.
best() {
  awk '{ c = $3 + $4 } NR == 1 || $1 < s { s = $1 } NR == 1 || c < u { u = c }
       $2 > m { m = $2 } END { print s, m, u }' "$work/$1"
}
load_after=$(cut -d' ' -f1 /proc/loadavg)
read -r render_s render_kb render_cpu < <(best render)
read -r info_s _ info_cpu < <(best info)
read -r hp_s hp_kb hp_cpu < <(best hp2xx)

awk -v w="$width" -v l="$length" -v b="$bytes" -v n="$runs" \
  -v la="$load_before $load_after" -v cores="$(nproc)" \
  -v rs="$render_s" -v rk="$render_kb" -v is="$info_s" -v hs="$hp_s" -v hk="$hp_kb" \
  -v rc="$render_cpu" -v ic="$info_cpu" -v hc="$hp_cpu" \
  -v gs="$goal_speed" -v gm="$goal_memory" -v gi="$goal_info" 'BEGIN {
  speed = hs / rs; memory = hk / rk; info = b / 1e6 / is
  printf "marker %s m x %s m, %.1f MB; best of %d runs (peak memory: the largest);", w, l, b / 1e6, n
  printf " load average before and after: %s on %d cores\n\n", la, cores
  printf "| figure | jetdesk | hp2xx 300 dpi | ratio | goal |\n|---|---|---|---|---|\n"
  printf "| whole job prepared (render --no-output) | %.2f s | %.2f s | %.1fx faster | >= %dx %s |\n", rs, hs, speed, gs, (speed >= gs ? "met" : "MISSED")
  printf "| its peak memory | %.1f MiB | %.1f MiB | %.1fx less | >= %dx %s |\n", rk / 1024, hk / 1024, memory, gm, (memory >= gm ? "met" : "MISSED")
  printf "| info, whole process | %.0f MB/s (%.2f s) | | | >= %d MB/s %s |\n", info, is, gi, (info >= gi ? "met" : "MISSED")
  printf "| processor time, job prepared | %.2f s | %.2f s | %.1fx less | |\n", rc, hc, hc / rc
  printf "| processor time, info | %.2f s (%.0f MB/s) | | | |\n", ic, b / 1e6 / ic
  exit !(speed >= gs && memory >= gm && info >= gi)
}'
