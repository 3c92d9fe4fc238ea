#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools use. Safe to run
# again: packages already present are left alone.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config clang-format
  # core libraries
  libfreetype-dev libfontconfig-dev libusb-1.0-0-dev libsimpleini-dev libcli11-dev libpng-dev
  # fonts: labels are drawn from AR PL UMing; WenQuanYi for the user interface
  fonts-arphic-uming fonts-wqy-microhei
  # GUI and its tests
  qt6-base-dev xvfb xauth
  # tests, benchmarks, the emulated USB device
  libgtest-dev libbenchmark-dev umockdev libumockdev-dev
  # the job journal (the sqlite3 shell reads it in a test); desktop notifications over
  # D-Bus, tested on a private bus
  libsqlite3-dev sqlite3 libglib2.0-dev dbus-daemon
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
  # the Debian package: dpkg-shlibdeps and file for its dependencies, desktop-file-validate
  # for its menu entries
  dpkg-dev file desktop-file-utils
  # the open HP-GL rasteriser we measure ourselves against, and GNU time for the figures
  hp2xx time
  # DXF pattern files: the group-code reader, and ezdxf as an independent test tool
  libdxflib-dev python3-ezdxf
  # the print room's web page: the HTTP server, JSON, and a real browser for its tests
  libmicrohttpd-dev nlohmann-json3-dev chromium chromium-driver python3-selenium
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
    || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "bootstrap: every package is installed"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "bootstrap: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
