#!/usr/bin/python3
"""Our drawing's size beside ezdxf's bounding box of the same DXF files.

For each file: the size `jetdesk-cli info` gives (metres, both sides sorted) and the size
of ezdxf's bounding box of the model space in millimetres (the file unit as `info`
reports it), with the difference of each side in millimetres. Texts and drill-hole marks
are measured differently by the two, so differences of a few millimetres are expected.

Usage: scripts/compare-ezdxf.py CLI CONFIG FILE...   (needs python3-ezdxf)
"""
import re
import subprocess
import sys

from ezdxf import bbox, recover

MM_PER_UNIT = {"mm": 1.0, "cm": 10.0, "m": 1000.0, "inch": 25.4, "foot": 304.8}


def ours(cli, config, path):
    out = subprocess.run([cli, "--config", config, "info", path], check=True,
                         capture_output=True, text=True).stdout
    width = float(re.search(r" width=([0-9.]+)m", out).group(1)) * 1000
    length = float(re.search(r" length=([0-9.]+)m", out).group(1)) * 1000
    unit = re.search(r" unit=(\S+)", out).group(1)
    return sorted([width, length]), MM_PER_UNIT[unit], out


def main():
    cli, config, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    print("%-40s %21s %21s %15s" % ("file", "ours (mm)", "ezdxf (mm)", "difference"))
    for path in files:
        size, mm_per_unit, _ = ours(cli, config, path)
        # recover reads what the strict reader refuses (an LWPOLYLINE without subclass
        # markers, as many writers leave them out).
        doc, _ = recover.readfile(path)
        box = bbox.extents(doc.modelspace())
        theirs = sorted([box.size.x * mm_per_unit, box.size.y * mm_per_unit])
        print("%-40s %10.1f %10.1f %10.1f %10.1f %7.1f %7.1f" %
              (path[-40:], size[0], size[1], theirs[0], theirs[1],
               size[0] - theirs[0], size[1] - theirs[1]))


if __name__ == "__main__":
    main()
