#!/usr/bin/env bash
# For every plot file of a folder (default: the third-party corpus beside the project),
# sets the size of our drawing (jetdesk-cli info: the extents of the strokes as read)
# beside the inked area of hp2xx's picture of the same file at 300 dpi (the bounding box
# of its black pixels), and lists the files whose width or height differ by more than
# 10 %. Both are in millimetres; hp2xx draws in true size (-t).
# Usage: scripts/compare-hp2xx-area.sh [FOLDER [BUILD_DIR]]
#        (default ../shared/corpus/hpgl and build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:-../shared/corpus/hpgl}"
build="${2:-build/release}"
limit_percent=10
dpi=300

for tool in hp2xx python3; do
  command -v "$tool" >/dev/null || { echo "compare-hp2xx-area: $tool is needed" >&2; exit 1; }
done
cmake --build "$build" -j 2 --target jetdesk-cli >/dev/null
cli="$build/tools/jetdesk-cli/jetdesk-cli"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# ink_box PBM: "WIDTH_MM HEIGHT_MM" of the black pixels' bounding box, "- -" without ink.
ink_box() {
  python3 - "$1" "$dpi" <<'PY'
import sys
path, dpi = sys.argv[1], float(sys.argv[2])
data = open(path, "rb").read()
# P4 header: magic, width, height, then one whitespace byte before the bits.
fields, pos = [], 0
while len(fields) < 3:
    while data[pos:pos + 1].isspace():
        pos += 1
    if data[pos:pos + 1] == b"#":
        pos = data.index(b"\n", pos)
        continue
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
pos += 1
width, height = int(fields[1]), int(fields[2])
row_bytes = (width + 7) // 8
top = bottom = left = right = None
for y in range(height):
    row = data[pos + y * row_bytes:pos + (y + 1) * row_bytes]
    stripped = row.lstrip(b"\0")
    if not stripped:
        continue
    first = len(row) - len(stripped)
    last = len(row.rstrip(b"\0")) - 1
    x0 = first * 8 + (8 - row[first].bit_length())
    x1 = last * 8 + 7 - ((row[last] & -row[last]).bit_length() - 1)
    top = y if top is None else top
    bottom = y
    left = x0 if left is None else min(left, x0)
    right = x1 if right is None else max(right, x1)
if top is None:
    print("- -")
else:
    mm = 25.4 / dpi
    print(f"{(right - left + 1) * mm:.1f} {(bottom - top + 1) * mm:.1f}")
PY
}

printf '%-55s %21s %21s %8s %8s  %s\n' file "ours WxH mm" "hp2xx WxH mm" "dW %" "dH %" ""
total=0
outliers=0
for file in "$folder"/*; do
  [ -f "$file" ] || continue
  name="$(basename "$file")"
  total=$((total + 1))
  # extents=minX,minY,maxX,maxY in plot units of 0.025 mm
  info="$("$cli" --config samples/config.ini info "$file" 2>/dev/null || true)"
  extents="$(sed -n 's/.* extents=\([^ ]*\) .*/\1/p' <<<"$info")"
  segments="$(sed -n 's/.* segments=\([0-9]*\) .*/\1/p' <<<"$info")"
  if [ -z "$extents" ] || [ "${segments:-0}" -eq 0 ]; then
    ours_w="-"; ours_h="-"
  else
    read -r ours_w ours_h < <(awk -F, '{printf "%.1f %.1f\n", ($3 - $1) / 40, ($4 - $2) / 40}' \
      <<<"$extents")
  fi
  if timeout 120 hp2xx -q -m pbm -d "$dpi" -t -f "$work/picture.pbm" "$file" \
      >/dev/null 2>&1 && [ -s "$work/picture.pbm" ]; then
    read -r hp_w hp_h < <(ink_box "$work/picture.pbm")
  else
    hp_w="-"; hp_h="-"
  fi
  rm -f "$work/picture.pbm"
  read -r dw dh flag < <(awk -v ow="$ours_w" -v oh="$ours_h" -v hw="$hp_w" -v hh="$hp_h" \
      -v limit="$limit_percent" 'function diff(o, h) {
        if (o == "-" || h == "-") return "-"
        if (h + 0 == 0) return (o + 0 == 0) ? "0.0" : "inf"
        return sprintf("%+.1f", (o - h) * 100 / h)
      }
      function far(d) { return d == "-" || d == "inf" || d + 0 > limit || d + 0 < -limit }
      BEGIN {
        w = diff(ow, hw); h = diff(oh, hh)
        both = (ow == "-" && hw == "-")
        print w, h, (!both && (far(w) || far(h))) ? "OUTLIER" : "ok"
      }')
  [ "$flag" = "OUTLIER" ] && outliers=$((outliers + 1))
  printf '%-55s %21s %21s %8s %8s  %s\n' "$name" "$ours_w x $ours_h" "$hp_w x $hp_h" "$dw" "$dh" \
    "$flag"
done
echo "files: $total, differing by more than ${limit_percent} % in width or height: $outliers"
