#!/usr/bin/env python3
"""Draws pictures/walker.pcx, the sprite sheet of the walker example: eight
frames of a figure walking, 32 x 48 each, side by side along the top of a
320 x 200 picture, colour 0 around them. Its palette also holds the colours
the example paints the scene with: the sky (16-47) and the ground (48-63).

    scripts/make-walker.py [OUT]    (pictures/walker.pcx)
"""
import math
import pathlib
import sys

from PIL import Image, ImageDraw

SKIN, SHIRT, TROUSERS, SHOES, HAIR = 1, 2, 3, 4, 5


def palette():
    p = [(0, 0, 0)] * 256
    p[SKIN], p[SHIRT], p[TROUSERS], p[SHOES], p[HAIR] = (240, 190, 150), (200, 40, 40), (40, 60, 150), (50, 30, 20), (90, 50, 20)
    for i in range(32):  # the sky: deep blue at the top to pale at the horizon
        t = i / 31
        p[16 + i] = (int(30 + 150 * t), int(40 + 170 * t), int(120 + 120 * t))
    for i in range(16):  # the ground: light to dark greens, for its stripes
        p[48 + i] = (int(60 + 5 * i), int(160 - 6 * i), int(50 + 2 * i))
    return [v for rgb in p for v in rgb]


def frame(draw, left, phase):
    """One figure in the 32 x 48 cell at `left`, its stride at `phase` (0-1)."""
    swing = math.sin(phase * 2 * math.pi)
    hip, shoulder = (left + 16, 30), (left + 16, 16)

    def limb(start, length, angle, colour, width):
        end = (start[0] + length * math.sin(angle), start[1] + length * math.cos(angle))
        draw.line([start, end], fill=colour, width=width)
        return end

    for side in (1, -1):  # the far leg and arm, the body, then the near ones
        knee = limb(hip, 9, 0.5 * swing * side, TROUSERS, 4)
        foot = limb(knee, 8, 0.5 * swing * side - 0.3 * max(0, -swing * side), TROUSERS, 4)
        draw.rectangle([foot[0] - 1, foot[1] - 1, foot[0] + 3, foot[1] + 1], fill=SHOES)
        if side == -1:
            draw.rectangle([left + 13, 14, left + 19, 31], fill=SHIRT)
        elbow = limb((shoulder[0], shoulder[1] + 1), 7, -0.7 * swing * side, SHIRT, 3)
        limb(elbow, 6, -0.7 * swing * side + 0.4, SKIN, 2)
    draw.ellipse([left + 11, 3, left + 21, 13], fill=SKIN)
    draw.chord([left + 11, 2, left + 21, 12], 180, 360, fill=HAIR)


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "pictures/walker.pcx")
    im = Image.new("P", (320, 200), 0)
    im.putpalette(palette())
    draw = ImageDraw.Draw(im)
    for i in range(8):
        frame(draw, 32 * i, i / 8)
    im.save(out, format="PCX")


if __name__ == "__main__":
    main()
