#!/usr/bin/env bash
# The print service's memory against a one-shot render of the same marker, whole
# processes: `jetdesk-cli serve` on the virtual plotter starts, prints the generated
# marker dropped into its work folder and waits idle; its resident memory is read at start,
# at its peak and once the job has ended, and the time from the file's arrival to its
# first frame is taken from the service's log. `render --no-output` of the same file gives
# the reference peak. The virtual plotter keeps no paper here (no --paper-dir), so the
# goals are: the service's peak at most 1.5 x render's, and idle after the job within
# 10 MB of its start.
# A benchmark, not a test.
# Usage: scripts/serve-memory.sh [WIDTH_M LENGTH_M]   (default 1.8 x 3 m)
set -euo pipefail
cd "$(dirname "$0")/.."
width="${1:-1.8}"
length="${2:-3}"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJETDESK_WERROR=ON \
  >/dev/null
cmake --build build/release -j 2 --target jetdesk-cli jetdesk-markergen >/dev/null
cli=(build/release/tools/jetdesk-cli/jetdesk-cli --config samples/config.ini)

work="$(mktemp -d)"
trap 'kill "$serve_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
serve_pid=""
marker="$work/marker.plt"
build/release/tools/markergen/jetdesk-markergen --width-m "$width" --length-m "$length" \
  --seed 1 -o "$marker"

/usr/bin/time -f "%M" -o "$work/render-peak" "${cli[@]}" render --no-output "$marker" \
  >/dev/null 2>&1
render_kib=$(cat "$work/render-peak")

# rss PID: resident KiB now; anon PID: of it, the process's own memory (not files mapped,
# such as the label font once a leader has been drawn).
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
anon() { awk '/^RssAnon/ { print $2 }' "/proc/$1/status"; }
hwm() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }

mkdir -p "$work/folder"
HOME="$work" "${cli[@]}" serve --virtual-plotter --work-dir "$work/folder" \
  >"$work/log" 2>"$work/err" &
serve_pid=$!
# Started: it says so on stderr.
for _ in $(seq 200); do
  grep -q "serving" "$work/err" 2>/dev/null && break
  sleep 0.05
done
sleep 1
start_kib=$(rss "$serve_pid")
start_anon_kib=$(anon "$serve_pid")
arrived=$(date +%s.%N)
cp "$marker" "$work/folder/marker.plt"
# Printing: the log says "打印中"; ended: a "job" line.
first_frame=""
for _ in $(seq 6000); do
  if [ -z "$first_frame" ] && grep -q "打印中" "$work/log"; then first_frame=$(date +%s.%N); fi
  grep -q " job " "$work/log" && break
  sleep 0.05
done
sleep 4  # idle: a scan or two after the job
idle_kib=$(rss "$serve_pid")
idle_anon_kib=$(anon "$serve_pid")
peak_kib=$(hwm "$serve_pid")
kill -INT "$serve_pid"
wait "$serve_pid" || true
serve_pid=""

awk -v s="$start_kib" -v p="$peak_kib" -v i="$idle_kib" -v r="$render_kib" \
  -v sa="$start_anon_kib" -v ia="$idle_anon_kib" \
  -v a="$arrived" -v f="${first_frame:-0}" -v w="$width" -v l="$length" 'BEGIN {
  goal = 1.5 * r
  printf "marker %s m x %s m\n", w, l
  printf "| figure | KiB | goal |\n|---|---|---|\n"
  printf "| render peak | %d | |\n", r
  printf "| serve at start | %d | |\n", s
  printf "| serve peak | %d | <= %d %s |\n", p, goal, (p <= goal ? "met" : "MISSED")
  printf "| serve idle after the job | %d | |\n", i
  printf "| serve, own (anonymous) memory, at start | %d | |\n", sa
  printf "| serve, own (anonymous) memory, idle after the job | %d | <= %d %s |\n", ia, sa + 10240, (ia <= sa + 10240 ? "met" : "MISSED")
  if (f > 0) printf "arrival to printing (scan interval included): %.2f s\n", f - a
}'
