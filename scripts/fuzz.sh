#!/usr/bin/env bash
# Runs every fuzz target for a while, seeded with the project's samples and, when it is
# there, the corpus of third-party plot files beside the project.
# Usage: scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
seconds="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

plot_seeds=(samples)
[ -d ../shared/corpus/hpgl ] && plot_seeds+=(../shared/corpus/hpgl)
config_seeds=(fuzz/config-seeds)

export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"

run() {
  local target="$1"; shift
  mkdir -p "$work/$target"
  echo "fuzz: $target for ${seconds}s"
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 "$work/$target" "$@" 2>"$work/$target.log" \
    || { tail -n 60 "$work/$target.log"; echo "fuzz: $target FAILED"; return 1; }
  grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$work/$target.log" || true
}

run fuzz_plot_reader "${plot_seeds[@]}"
run fuzz_config_load "${config_seeds[@]}"
echo "fuzz: 2 passed, 0 failed"
