#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Jetdesk and runs the main job: it shows what
# the sample plot files hold, renders the sample marker exactly as it would be printed
# (out/shirt-marker.png), and prints it through the print thread on the virtual plotter
# (a real plotter takes its place once one is attached), writing the paper it printed
# to out/shirt-marker-paper.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j 2 --target jetdesk-cli
build/release/tools/jetdesk-cli/jetdesk-cli info samples/*.plt
mkdir -p out
build/release/tools/jetdesk-cli/jetdesk-cli --config samples/config.ini render \
  samples/shirt-marker.plt --leader \
  -o out/shirt-marker.png
build/release/tools/jetdesk-cli/jetdesk-cli --config samples/config.ini print \
  samples/shirt-marker.plt --virtual-plotter --paper out/shirt-marker-paper.png
echo "wrote out/shirt-marker.png and out/shirt-marker-paper.png"
