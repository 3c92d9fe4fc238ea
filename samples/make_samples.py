#!/usr/bin/env python3
"""Writes the hand-made sample plot files in this folder.

shirt-marker.plt  a small shirt marker (60 cm x 90 cm) in the HP-GL a garment CAD writes
alt-dialect.plt   a cuff in the "A,$60" header dialect (M = move, D = draw)

Run it from anywhere; the files land beside this script. Plot units: 40 per mm.
"""

import os

UNITS_PER_CM = 400
ETX = b"\x03"
HERE = os.path.dirname(os.path.abspath(__file__))


def gb(text):
    return text.encode("gb18030")


def cm(x, y):
    return (round(x * UNITS_PER_CM), round(y * UNITS_PER_CM))


def bezier(p0, c1, c2, p3, steps):
    """Points after p0 along a cubic curve, in cm."""
    out = []
    for i in range(1, steps + 1):
        t = i / steps
        s = 1 - t
        a, b, c, d = s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t
        out.append((a * p0[0] + b * c1[0] + c * c2[0] + d * p3[0],
                    a * p0[1] + b * c1[1] + c * c2[1] + d * p3[1]))
    return out


def outline(start, parts):
    """A closed outline: straight parts are points, curved ones (c1, c2, end, steps)."""
    points = [start]
    for part in parts:
        if len(part) == 2:
            points.append(part)
        else:
            c1, c2, end, steps = part
            points.extend(bezier(points[-1], c1, c2, end, steps))
    return points


def inset(points, box, amount):
    """The outline pulled towards the middle of its box: the sew line."""
    (x0, y0), (x1, y1) = box
    sx = (x1 - x0 - 2 * amount) / (x1 - x0)
    sy = (y1 - y0 - 2 * amount) / (y1 - y0)
    return [(x0 + amount + (x - x0) * sx, y0 + amount + (y - y0) * sy) for x, y in points]


class Plot:
    def __init__(self):
        self.out = bytearray()

    def raw(self, text):
        self.out += text if isinstance(text, bytes) else text.encode()

    def pu(self, p):
        self.raw("PU%d,%d;" % cm(*p))

    def pd(self, p):
        self.raw("PD%d,%d;" % cm(*p))

    def polyline(self, points):
        self.pu(points[0])
        for p in points[1:]:
            self.pd(p)
        self.raw("\n")

    def sew_line(self, points, dash_type, dash_length):
        self.raw("LT%d,%d;" % (dash_type, dash_length))
        self.polyline(points)
        self.raw("LT;\n")

    def notch(self, edge, inward):
        self.pu(edge)
        self.pd(inward)

    def cross(self, c, arm=0.3):
        self.pu((c[0] - arm, c[1]))
        self.pd((c[0] + arm, c[1]))
        self.pu((c[0], c[1] - arm))
        self.pd((c[0], c[1] + arm))

    def square(self, c, half=0.2):
        self.pu((c[0] - half, c[1] - half))
        for dx, dy in ((1, -1), (1, 1), (-1, 1), (-1, -1)):
            self.pd((c[0] + dx * half, c[1] + dy * half))

    def grainline(self, x, y0, y1):
        self.pu((x, y0))
        self.pd((x, y1))
        for y, d in ((y0, 1), (y1, -1)):
            self.pu((x - 0.35, y + d))
            self.pd((x, y))
            self.pd((x + 0.35, y + d))
        self.raw("\n")

    def label(self, at, run, rise, size, text):
        self.raw("SI%s;DI%d,%d;" % (size, run, rise))
        self.pu(at)
        self.raw(b"LB" + text + ETX)


def shirt_marker():
    p = Plot()
    p.raw("IN;SP1;\n")

    # Front (前片): hem, side seam, armhole, shoulder, neckline, centre front.
    front_box = ((1, 1), (26, 56))
    front = outline((1, 1), [(26, 1.8), ((25.5, 15), (24.8, 25), (24, 34), 6),
                             ((20, 35), (19, 44), (20, 55), 8), (11, 56),
                             ((10.5, 51), (6, 48), (1, 48), 6), (1, 1)])
    p.polyline(front)
    p.sew_line(inset(front, front_box, 1), 2, 4)
    p.notch((24.8, 18), (24.2, 18))     # waist
    p.notch((19.4, 45), (20.0, 45))     # armhole
    p.notch((1, 48), (1.6, 47.4))       # centre-front neck
    p.raw("\n")
    p.grainline(13, 8, 44)
    for y in (8, 15, 22, 29, 36, 43):   # buttonholes
        p.pu((2, y))
        p.pd((4, y))
    p.square((17, 40))                  # pocket corner drill holes
    p.square((9, 40))
    p.raw("\n")
    p.label((15, 12), 0, 1, "0.5,0.7", gb("前片") + b" M")
    p.label((16.5, 12), 0, 1, "0.3,0.4", b"ST-2317 #1 1/2")
    p.raw("\n")

    # Back (后片): whole back, drawn hem first, then turned half way round (y' = 57 - y).
    back_box = ((28, 1), (59, 56))
    back = outline((28, 1.5), [(59, 1.5), ((58.8, 12), (58.3, 25), (58, 35), 5),
                               ((55, 36), (54.5, 46), (55.5, 54.5), 6), (48, 56),
                               ((46, 54.8), (41, 54.8), (39, 56), 6), (31.5, 54.5),
                               ((32.5, 46), (32, 36), (29, 35), 6),
                               ((28.7, 25), (28.2, 12), (28, 1.5), 5)])
    back = [(x, 57 - y) for x, y in back]
    p.polyline(back)
    p.sew_line(inset(back, back_box, 1), 3, 5)
    p.notch((43.5, 1.9), (43.5, 2.5))   # centre back neck
    p.notch((55.5, 17.2), (54.9, 17.2))  # armholes
    p.notch((31.5, 17.2), (32.1, 17.2))
    p.raw("\n")
    p.grainline(43.5, 10, 46)
    p.label((42, 44), 0, -1, "0.5,0.7", gb("后片") + b" M")
    p.label((40.5, 44), 0, -1, "0.3,0.4", b"ST-2317 #1 1/1")
    p.raw("\n")

    # Sleeve (袖子): cap curve and tapering underarm seams; label at 45 degrees.
    sleeve_box = ((1, 58), (36, 89))
    sleeve = outline((5, 58), [(32, 58), (36, 75), ((31, 87), (23, 89), (18.5, 89), 10),
                               ((14, 89), (6, 87), (1, 75), 10), (5, 58)])
    p.polyline(sleeve)
    p.sew_line(inset(sleeve, sleeve_box, 1), 5, 4)
    p.notch((18.5, 89), (18.5, 88.4))   # shoulder point
    p.notch((30.2, 85), (29.8, 84.5))   # front: one notch
    p.notch((7.4, 85.4), (7.8, 84.9))   # back: two notches
    p.notch((6.9, 85), (7.3, 84.5))
    p.raw("\n")
    p.grainline(18.5, 62, 84)
    p.cross((12, 62))                   # placket end
    p.raw("\n")
    p.label((21, 66), 1, 1, "0.5,0.7", gb("袖子") + b" M")
    p.label((21, 64.5), 1, 1, "0.3,0.4", b"ST-2317 #1 1/2")
    p.raw("\n")

    # Collar (领子): curved neck edge, text along the collar.
    collar_box = ((38, 58), (59, 66))
    collar = outline((38, 59), [((44, 57.5), (53, 57.5), (59, 59), 8), (58.5, 66),
                                ((53, 66.6), (44, 66.6), (38.5, 66), 8), (38, 59)])
    p.polyline(collar)
    p.sew_line(inset(collar, collar_box, 0.8), 6, 3)
    p.notch((48.5, 58.2), (48.5, 58.8))  # centre back
    p.raw("\n")
    p.label((42, 63.5), 1, 0, "0.4,0.5", gb("领子") + b" M")
    p.label((42, 61.5), 1, 0, "0.3,0.4", b"ST-2317")
    p.raw("\n")

    # Cuff (袖口): rounded corners, buttonhole and button.
    cuff_box = ((38, 68), (58, 78))
    cuff = outline((38, 68), [(58, 68), (58, 75), ((58, 77.5), (57.5, 78), (56, 78), 4),
                              (40, 78), ((38.5, 78), (38, 77.5), (38, 75), 4), (38, 68)])
    p.polyline(cuff)
    p.sew_line(inset(cuff, cuff_box, 1), 7, 4)
    p.notch((48, 68), (48, 68.6))
    p.pu((39.5, 73))
    p.pd((41.5, 73))
    p.cross((56, 73))
    p.raw("\n")
    p.label((43, 74.5), 1, 0, "0.4,0.5", gb("袖口") + b" M")
    p.label((43, 72.5), 1, 0, "0.3,0.4", b"ST-2317 #1 1/2")
    p.raw("\n")

    # Pocket (口袋): pointed bottom; the fold line drawn with PA after a bare PD.
    pocket_box = ((40, 80), (52, 89))
    pocket = outline((40, 89), [(40, 82), (46, 80), (52, 82), (52, 89), (40, 89)])
    p.polyline(pocket)
    p.sew_line(inset(pocket, pocket_box, 1), 2, 4)
    p.pu((40, 87.5))
    p.raw("PD;PA%d,%d;PU;\n" % cm(52, 87.5))
    p.label((43, 84.5), 1, 0, "0.3,0.4", gb("口袋") + b" M")
    p.raw("\nPU0,0;SP0;\n")
    return bytes(p.out)


def alt_dialect():
    """A cuff outline and its sew line: M x,y moves, D x,y draws, commas between."""
    out = bytearray(b"A,$60;")
    def path(points):
        x, y = cm(*points[0])
        out.extend(b"M%d,%d," % (x, y))
        for pt in points[1:]:
            x, y = cm(*pt)
            out.extend(b"D%d,%d," % (x, y))
        out.extend(b"\n")
    cuff = outline((1, 1), [(25, 1), (25, 9), ((25, 11.5), (24.5, 12), (23, 12), 5),
                            (3, 12), ((1.5, 12), (1, 11.5), (1, 9), 5), (1, 1)])
    path(cuff)
    path(inset(cuff, ((1, 1), (25, 12)), 1))
    path([(13, 3), (13, 10)])            # grainline
    path([(2.5, 6.5), (4.5, 6.5)])       # buttonhole
    return bytes(out)


def main():
    for name, data in (("shirt-marker.plt", shirt_marker()), ("alt-dialect.plt", alt_dialect())):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
