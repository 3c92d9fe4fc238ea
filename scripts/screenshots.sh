#!/usr/bin/env bash
# Takes the README's pictures of the Jetdesk window: the start-up file manager, and
# the window printing the sample markers on the virtual plotter with the keypad shown,
# and the same job's output preview, the two settings dialogs, and the print history over
# a fresh journal holding a few earlier jobs of the samples.
# Without a display it runs under Xvfb. Usage: scripts/screenshots.sh [OUT_DIR] (docs/);
# WORK_DIR names the work directory to use (a fresh one with the samples otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
build=${BUILD_DIR:-build/release}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j 2 --target jetdesk-screenshots
temporary=()
trap 'rm -rf "${temporary[@]}"' EXIT
work=${WORK_DIR:-}
if [ -z "$work" ]; then
  work=$(mktemp -d)
  temporary+=("$work")
  cp samples/*.plt "$work/"
fi
journal=$(mktemp -d)
temporary+=("$journal")
shots=("$build/src/shell/jetdesk-screenshots" --config samples/config.ini --work-dir "$work"
       --journal "$journal/journal.sqlite" --out "$out")
if [ -n "${DISPLAY:-}" ]; then
  "${shots[@]}"
else
  xvfb-run -a -s "-screen 0 1280x800x24" "${shots[@]}"
fi
echo "pictures of the window: $out/startup-dialog.png $out/window-printing.png" \
  "$out/window-output.png $out/settings-dialog.png $out/quick-settings-dialog.png" \
  "$out/history-dialog.png"
