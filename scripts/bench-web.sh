#!/usr/bin/env bash
# The web page under load while a marker prints on the virtual plotter with its real
# pauses: the job's time without and with 50 pollers of /queue and /job, 20 followers of
# /events, 200 idle connections and a client sending a byte a second; the polls' latency
# under load, and the memory the event-stream clients cost (measured apart, on a service
# with nothing to print, so that the job's own memory does not count).
# Usage: scripts/bench-web.sh [--length-m M]   (default 20: the 20 m marker, 1.8 m wide)
# JETDESK_CLI=PATH measures that program instead of build/release's, which can then be
# rebuilt while the benchmark runs.
set -euo pipefail
cd "$(dirname "$0")/.."
length=20
if [ "${1:-}" = "--length-m" ]; then length="$2"; fi

cmake --build build/release -j 2 --target jetdesk-markergen >/dev/null
if [ -n "${JETDESK_CLI:-}" ]; then
  cli="$JETDESK_CLI"
else
  cmake --build build/release -j 2 --target jetdesk-cli >/dev/null
  cli=build/release/tools/jetdesk-cli/jetdesk-cli
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
build/release/tools/markergen/jetdesk-markergen --width-m 1.8 --length-m "$length" --seed 1 \
  -o "$work/marker.plt"
{ cat samples/config.ini; printf '[WEB]\nLISTEN=127.0.0.1:0\n'; } >"$work/config.ini"
export XDG_CONFIG_HOME="$work/config-home"

rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }

# serve DIR [ARGS...]: starts serve on DIR/work in the background; sets $serve (its pid) and
# $port (its web page's) once it has said where the page is.
serve() {
  local dir="$1"
  shift
  "$cli" --config "$work/config.ini" --journal "$dir/journal.sqlite" serve --virtual-plotter \
    --work-dir "$dir/work" "$@" >"$dir/out" 2>"$dir/err" &
  serve=$!
  until grep -q '^web: ' "$dir/out" 2>/dev/null; do sleep 0.1; done
  port=$(sed -n 's|^web: http://127.0.0.1:\([0-9]*\)/$|\1|p' "$dir/out")
}

# run NAME LOAD: prints the job on a fresh work folder; with LOAD=1 the load runs meanwhile.
# Writes the job's seconds to $work/NAME/seconds, the load's figures to $work/NAME/load.
run() {
  local name="$1" load="$2" dir="$work/$1"
  mkdir -p "$dir/work"
  cp "$work/marker.plt" "$dir/work/marker.plt"
  serve "$dir" --exit-when-idle
  if [ "$load" = 1 ]; then
    python3 scripts/web-load.py "$port" "$dir/stop" "$serve" >"$dir/load" &
    local loader=$!
  fi
  wait "$serve"
  if [ "$load" = 1 ]; then
    touch "$dir/stop"
    wait "$loader"
  fi
  # The job's own time, from the journal: ended - started.
  "$cli" --config "$work/config.ini" --journal "$dir/journal.sqlite" history --json \
    | python3 -c 'import json, sys, datetime
jobs = json.load(sys.stdin)
jobs = jobs["jobs"] if isinstance(jobs, dict) else jobs
t = lambda s: datetime.datetime.fromisoformat(s).timestamp()
print("%.1f" % sum(t(j["ended"]) - t(j["started"]) for j in jobs))' >"$dir/seconds"
}

# clients: serve's memory with nothing to print, before and with the 20 event followers.
# Writes "before-KiB with-KiB" to $work/clients/rss.
clients() {
  local dir="$work/clients"
  mkdir -p "$dir/work"
  serve "$dir"
  sleep 2
  local before
  before=$(rss_kb "$serve")
  python3 scripts/web-load.py "$port" "$dir/stop" "$serve" followers >"$dir/load" &
  local loader=$!
  sleep 5
  echo "$before $(rss_kb "$serve")" >"$dir/rss"
  touch "$dir/stop"
  wait "$loader"
  kill "$serve"
  wait "$serve" || true
}

run quiet 0
run loaded 1
clients
quiet=$(cat "$work/quiet/seconds")
loaded=$(cat "$work/loaded/seconds")
read -r rss_before rss_after <"$work/clients/rss"
echo "marker 1.8 m x $length m on the virtual plotter with its real pauses"
echo "job without load: $quiet s; with load: $loaded s; change: $(awk -v a="$quiet" -v b="$loaded" 'BEGIN { printf "%+.1f %%", (b - a) / a * 100 }') (goal: within 3 %)"
echo "serve's memory with nothing to print: $rss_before KiB, $rss_after KiB with 20 event-stream clients ($(( (rss_after - rss_before) / 20 )) KiB a client)"
echo "load: $(cat "$work/loaded/load")"
