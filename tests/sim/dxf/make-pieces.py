#!/usr/bin/python3
"""Writes the two pattern files the print tests use: a shirt front in the AAMA
convention (millimetres) and a sleeve in the ASTM convention (inches), each a block
placed by an INSERT, with the layers a garment CAD writes.

Usage: /usr/bin/python3 make-pieces.py OUTPUT_FOLDER   (needs python3-ezdxf)
"""
import sys
from pathlib import Path

import ezdxf


def piece(doc, name, outline, scale, extra):
    """A block `name` with the outline (layer 1) as a closed polyline of (x, y, bulge),
    its turn points (2), a notch (4), a grain line (7), an internal line (8), a drill
    hole (13), a sew line (14) and its texts, in units of `scale`."""
    block = doc.blocks.new(name=name)
    s = scale
    points = [(x * s, y * s, b) for x, y, b in outline]
    block.add_polyline2d([(x, y) for x, y, _ in points], close=True,
                         dxfattribs={"layer": "1"})
    polyline = block.query("POLYLINE")[0]
    for vertex, (_, _, bulge) in zip(polyline.vertices, points):
        vertex.dxf.bulge = bulge
    for x, y, _ in points:
        block.add_point((x, y), dxfattribs={"layer": "2"})
    block.add_line((100 * s, 0), (100 * s, 8 * s), dxfattribs={"layer": "4"})
    block.add_line((60 * s, 40 * s), (60 * s, 260 * s), dxfattribs={"layer": "7"})
    block.add_line((20 * s, 150 * s), (120 * s, 150 * s), dxfattribs={"layer": "8"})
    block.add_point((90 * s, 200 * s), dxfattribs={"layer": "13"})
    block.add_line((10 * s, 10 * s), (190 * s, 10 * s), dxfattribs={"layer": "14"})
    for i, text in enumerate([f"Piece Name: {name}", "Size: M", "Quantity: 2"] + extra):
        block.add_text(text, dxfattribs={"layer": "1", "height": 5 * s,
                                         "insert": (30 * s, (100 - 8 * i) * s)})
    return block


def write(path, version_text, units, scale, bulge):
    doc = ezdxf.new("R12")
    outline = [(0, 0, 0), (200, 0, 0), (200, 300, bulge), (0, 300, 0)]
    piece(doc, "FRONT", outline, scale, [])
    msp = doc.modelspace()
    texts = [f"Style Name: SHIRT-12", "Creation Date: 2026-12-13", f"Units: {units}"]
    if version_text:
        texts.insert(0, version_text)
    for i, text in enumerate(texts):
        msp.add_text(text, dxfattribs={"layer": "1", "height": 4 * scale,
                                       "insert": (0, -20 * scale - 6 * i * scale)})
    msp.add_blockref("FRONT", (0, 0), dxfattribs={"layer": "1"})
    msp.add_blockref("FRONT", (420 * scale, 0),
                     dxfattribs={"layer": "1", "rotation": 90, "xscale": -1})
    doc.saveas(path)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    write(out / "aama-piece.dxf", None, "METRIC", 1.0, 0.4)
    write(out / "astm-piece.dxf", "ASTM/D13Proposal 1 Version: D 6673-01", "ENGLISH",
          1 / 25.4, 0.4)


if __name__ == "__main__":
    main()
