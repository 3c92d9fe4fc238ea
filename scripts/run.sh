#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Jetdesk and runs the main job: it reads the
# sample plot files shipped with the project, shows what they hold, and renders the
# sample marker exactly as it would be printed into out/shirt-marker.png.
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
echo "wrote out/shirt-marker.png"
