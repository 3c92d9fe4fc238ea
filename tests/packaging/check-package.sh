#!/usr/bin/env bash
# Builds the Debian package from a build tree and tries it without installing it: unpacked
# into a temporary root, its files must be in place, its control fields must name what the
# programs need, the programs must load the packaged libwirebridge.so (nothing from the
# build tree), jetdesk-cli must read the packaged sample with the packaged configuration
# and pick config.ini as an installed program does, and the menu entries must be valid.
# Usage: check-package.sh BUILD_DIR HAS_DRIVEKIT(0|1)
set -euo pipefail
build="$(cd "$1" && pwd)"
has_drivekit="$2"
work="$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/jetdesk-package.XXXXXX")")"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
shopt -s nullglob
debs=("$work"/out/jetdesk_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one jetdesk_*.deb, found ${#debs[@]}"
deb="${debs[0]}"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# Control fields: the version of the project, the libraries found by dpkg-shlibdeps and
# what the programs use unlinked (libmicrohttpd among them); umockdev, loaded only by
# `emulate`, is suggested.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ "$(dpkg-deb -f "$deb" Package)" = jetdesk ] || fail "package name is not jetdesk"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "depends: $depends"
for needed in libc6 libusb-1.0-0 libqt6widgets6 libfontconfig1 libfreetype6 \
  libpng16-16 fonts-arphic-uming fonts-wqy-microhei "pkexec | policykit-1" udev \
  libmicrohttpd12; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed"
done
[[ "$depends" != *umockdev* ]] || fail "Depends names umockdev, which only emulate loads"
[ "$(dpkg-deb -f "$deb" Suggests)" = umockdev ] || fail "Suggests is not umockdev"

root="$work/root"
dpkg -x "$deb" "$root"
programs=(usr/bin/Jetdesk usr/bin/jetdesk-cli)
entries=(usr/share/applications/jetdesk.desktop)
icons=(usr/share/icons/hicolor/scalable/apps/jetdesk.svg)
if [ "$has_drivekit" = 1 ]; then
  programs+=(usr/bin/Drivekit)
  entries+=(usr/share/applications/jetdesk-drivekit.desktop)
  icons+=(usr/share/icons/hicolor/scalable/apps/jetdesk-drivekit.svg)
fi
samples=usr/share/jetdesk/samples
for file in "${programs[@]}" "${entries[@]}" "${icons[@]}" usr/lib/jetdesk/libwirebridge.so \
  usr/lib/udev/rules.d/60-jetdesk-plotter.rules usr/lib/systemd/user/jetdesk-serve.service \
  usr/share/doc/jetdesk/README.md usr/share/doc/jetdesk/copyright "$samples/config.ini" "$samples/shirt-marker.plt" \
  "$samples/alt-dialect.plt"; do
  [ -f "$root/$file" ] || fail "/$file is not in the package"
done
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$root/usr/share/doc/jetdesk/copyright" || fail "the copyright file is not machine-readable"
grep -q "^License: GPL-3+" "$root/usr/share/doc/jetdesk/copyright" ||
  fail "the copyright file does not give the GPL-3+ licence"
for program in "${programs[@]}"; do
  [ -x "$root/$program" ] || fail "/$program is not executable"
done
grep -qx "ExecStart=/usr/bin/jetdesk-cli serve" "$root/usr/lib/systemd/user/jetdesk-serve.service" ||
  fail "the service unit does not start /usr/bin/jetdesk-cli serve"

# Libraries: libwirebridge.so from the package through the programs' RPATH, the rest
# from the system, nothing missing and nothing from the build tree.
for program in "${programs[@]}" usr/lib/jetdesk/libwirebridge.so; do
  libraries="$(env -u LD_LIBRARY_PATH ldd "$root/$program")"
  if grep -q "not found" <<<"$libraries"; then fail "/$program: $libraries"; fi
  if grep -qF "$build" <<<"$libraries"; then fail "/$program loads from the build tree: $libraries"; fi
done
for program in usr/bin/Jetdesk usr/bin/jetdesk-cli usr/bin/Drivekit; do
  loaded="$(env -u LD_LIBRARY_PATH ldd "$root/$program" |
    sed -n 's/^[[:space:]]*libwirebridge\.so => \(.*\) (0x[0-9a-f]*)$/\1/p')"
  if [ -z "$loaded" ] || [ "$(realpath "$loaded")" != "$root/usr/lib/jetdesk/libwirebridge.so" ]; then
    fail "/$program loads libwirebridge.so from '$loaded', not from the package"
  fi
done

# The programs run from the package, with a home of their own.
home="$work/home"
mkdir -p "$home"
run() { env -u LD_LIBRARY_PATH -u XDG_CONFIG_HOME HOME="$home" "$@"; }
cli="$root/usr/bin/jetdesk-cli"
info="$(run "$cli" --config "$root/$samples/config.ini" info "$root/$samples/shirt-marker.plt")"
[[ "$info" == *"shirt-marker.plt segments="* ]] || fail "info on the sample: $info"
run "$cli" --help >/dev/null || fail "jetdesk-cli --help failed"
status=0
run env QT_QPA_PLATFORM=offscreen "$root/usr/bin/Jetdesk" --no-such-option 2>"$work/jetdesk.err" ||
  status=$?
if [ "$status" != 2 ] || ! grep -q "^Jetdesk: " "$work/jetdesk.err"; then
  fail "Jetdesk did not start and refuse a wrong option (status $status): $(cat "$work/jetdesk.err")"
fi

# config.ini of an installed program: the defaults while the user has none, then the
# user's own, $XDG_CONFIG_HOME's when that is absolute, a portable copy beside the program
# before either; a --config that is not there is an error.
expect_username() {
  local expected="$1" what="$2" shown
  shift 2
  shown="$(run "$@" "$cli" config show)" || fail "$what: config show failed"
  shown="$(sed -n 's/^USERNAME=//p' <<<"$shown")"
  [ "$shown" = "$expected" ] || fail "$what: USERNAME is '$shown', not '$expected'"
}
write_config() { mkdir -p "$(dirname "$1")" && printf '[PRINT]\nUSERNAME=%s\n' "$2" >"$1"; }
expect_username "" "no config.ini (the defaults)"
[ ! -e "$home/.config" ] || fail "reading the configuration made $home/.config"
write_config "$home/.config/jetdesk/config.ini" home
write_config "$work/xdg/jetdesk/config.ini" xdg
expect_username home "the user's ~/.config/jetdesk/config.ini"
expect_username xdg "\$XDG_CONFIG_HOME" XDG_CONFIG_HOME="$work/xdg"
(cd "$work" && expect_username home "a relative \$XDG_CONFIG_HOME" XDG_CONFIG_HOME=xdg)
write_config "$root/usr/bin/config.ini" portable
expect_username portable "config.ini beside the program" XDG_CONFIG_HOME="$work/xdg"
status=0
run "$cli" --config "$work/absent.ini" config show >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "a --config that is not there gave status $status, not 2"

desktop-file-validate "${entries[@]/#/$root/}" || fail "desktop entries are not valid"
echo "check-package: ok"
