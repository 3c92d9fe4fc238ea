#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Jetdesk and runs the main job: the Jetdesk
# window on the virtual plotter over a work directory out/work holding the sample
# markers. The start-up file manager asks which of them to print; the queue prints them
# while you watch and writes each job's paper to out/paper/. Without a display the same
# runs under Xvfb and leaves pictures of the window in out/screenshots/.
#
# Then the headless print service does the same job and the sample marker is rendered on
# its own (out/shirt-marker.png); with the same time on the leader its paper is identical.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j 2 --target jetdesk-cli Jetdesk jetdesk-screenshots
cli=build/release/tools/jetdesk-cli/jetdesk-cli

rm -rf out/work out/paper
mkdir -p out/work
cp samples/*.plt out/work/
if [ -n "${DISPLAY:-}" ]; then
  echo "the Jetdesk window prints the samples on the virtual plotter; close it to go on"
  build/release/src/shell/Jetdesk --config samples/config.ini --virtual-plotter \
    --work-dir out/work --paper-dir out/paper
else
  echo "no display: the window runs under Xvfb and is pictured while a job prints"
  BUILD_DIR=build/release WORK_DIR=out/work bash scripts/screenshots.sh out/screenshots
fi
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
