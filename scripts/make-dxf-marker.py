#!/usr/bin/python3
"""Writes a large plain DXF marker for read-speed figures: graded pattern pieces as
closed LWPOLYLINEs of 4000 vertices with some bulges, a grain LINE and a TEXT each,
six across 1.8 m (Y) and along the paper (X, as markers are written) until the file
reaches the size asked for (50 MB: about 20 m).

Usage: scripts/make-dxf-marker.py OUTPUT.dxf MEGABYTES   (deterministic)
"""
import math
import random
import sys


def main():
    path, megabytes = sys.argv[1], float(sys.argv[2])
    target = int(megabytes * 1e6)
    rng = random.Random(7)
    out = ["0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"]
    size = len(out[0])
    x = y = 0.0
    while size < target:
        points = 4000
        parts = ["0\nLWPOLYLINE\n100\nAcDbEntity\n8\nCUT\n100\nAcDbPolyline\n90\n%d\n70\n1\n" % points]
        for i in range(points):
            a = 6.283185307 * i / points
            r = 80 + rng.random() * 40
            parts.append("10\n%.3f\n20\n%.3f\n" % (x + 120 + r * 1.2 * (1 if i < points / 2 else -1) * abs(math.cos(a)),
                                                   y + 150 + r * 1.5 * math.sin(a)))
            if i % 500 == 0:
                parts.append("42\n0.2\n")
        parts.append("0\nLINE\n8\nGRAIN\n10\n%.3f\n20\n%.3f\n11\n%.3f\n21\n%.3f\n" % (x + 120, y + 60, x + 120, y + 240))
        parts.append("0\nTEXT\n8\nTEXT\n10\n%.3f\n20\n%.3f\n40\n6\n1\nPIECE %d\n" % (x + 90, y + 140, size))
        text = "".join(parts)
        out.append(text)
        size += len(text)
        y += 300
        if y > 1500:
            y = 0
            x += 260
    out.append("0\nENDSEC\n0\nEOF\n")
    with open(path, "w") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
