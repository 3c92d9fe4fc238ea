#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Jetdesk and runs the main job: the print
# service on the virtual plotter (a real plotter takes its place once one is attached)
# over a work directory holding the sample markers. It queues them, prints them, retires
# them, and writes each job's paper to out/paper/. The sample marker is also rendered on
# its own (out/shirt-marker.png); with the same time on the leader its paper is identical.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j 2 --target jetdesk-cli
cli=build/release/tools/jetdesk-cli/jetdesk-cli
"$cli" info samples/*.plt

leader_time=$(date '+%Y-%m-%d %H:%M')
rm -rf out/work out/paper
mkdir -p out/work
cp samples/*.plt out/work/
"$cli" --config samples/config.ini --leader-time "$leader_time" serve --virtual-plotter \
  --work-dir out/work --paper-dir out/paper --exit-when-idle
"$cli" --config samples/config.ini --leader-time "$leader_time" render --leader \
  samples/shirt-marker.plt -o out/shirt-marker.png
echo "paper printed by the virtual plotter, one picture per job:"
ls -1 out/paper/*.png
if cmp -s out/paper/shirt-marker.plt-1.png out/shirt-marker.png; then
  echo "out/paper/shirt-marker.plt-1.png is identical to the render out/shirt-marker.png"
else
  echo "out/paper/shirt-marker.plt-1.png differs from the render out/shirt-marker.png" >&2
  exit 1
fi
