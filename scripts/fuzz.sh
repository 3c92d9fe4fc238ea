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
dxf_seeds=(tests/sim/dxf)

export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"

# run TARGET MAX_LEN SEEDS...: short inputs keep the fast targets at thousands of
# executions a second; the real-font reader takes whole files, slowly.
run() {
  local target="$1" max_len="$2"; shift 2
  mkdir -p "$work/$target"
  echo "fuzz: $target for ${seconds}s, inputs up to $max_len bytes"
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 "$work/$target" "$@" 2>"$work/$target.log" \
    || { tail -n 60 "$work/$target.log"; echo "fuzz: $target FAILED"; return 1; }
  grep -E 'stat::number_of_executed_units|stat::average_exec_per_sec' "$work/$target.log" || true
}

run fuzz_plot_reader 4096 "${plot_seeds[@]}"
run fuzz_plot_reader_fonts 65536 "${plot_seeds[@]}"
run fuzz_plot_shapes 4096
run fuzz_dxf_reader 8192 "${dxf_seeds[@]}"
run fuzz_print_job 4096 "${plot_seeds[@]}"
run fuzz_config_load 4096 "${config_seeds[@]}"
echo "fuzz: 6 passed, 0 failed"
