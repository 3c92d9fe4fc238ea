#!/usr/bin/env bash
# Builds the Debian package of Jetdesk into build/package/jetdesk_VERSION_ARCH.deb, to be
# installed with `sudo apt install ./build/package/jetdesk_*.deb`.
# Usage: scripts/package.sh [BUILD_DIR [OUTPUT_DIR]]   (default build/release, build/package)
# A build tree that is not there yet is configured as scripts/test.sh does; the tree is
# brought up to date first (cpack stages what `cmake --install` installs from it).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
output="${2:-build/package}"
jobs=2

bash scripts/bootstrap.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$jobs"
# cpack keeps its staging tree beside the package; it is of no use afterwards.
staging="$output/_CPack_Packages"
rm -rf "$staging"
cpack --config "$build/CPackConfig.cmake" -B "$output"
rm -rf "$staging"
ls -l "$output"/jetdesk_*.deb
