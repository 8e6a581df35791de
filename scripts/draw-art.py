#!/usr/bin/env python3
"""Draws the programs' icons and pictures from simple shapes and writes them as XPM
headers: Setup's icon group and the wizard's icon, picture and list icons.
Usage: scripts/draw-art.py   (from anywhere; rewrites the files under setup/ and wizard/)"""
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The sixteen colours of a 16-colour icon; a 2-colour icon uses black and white only.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
       (0, 255, 255), (255, 255, 255)]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = VGA


class Canvas:
    """Shapes in coordinates of a unit square (0..1), sampled `grain` times per pixel side."""

    def __init__(self, width, height, grain=1):
        self.width, self.height, self.grain = width, height, grain
        self.samples = [[None] * (width * grain) for _ in range(height * grain)]

    def _fill(self, inside, colour, box):
        g = self.grain
        x0, y0, x1, y1 = box
        cols, rows = self.width * g, self.height * g
        for sy in range(max(0, int(y0 * rows) - 1), min(rows, int(y1 * rows) + 2)):
            for sx in range(max(0, int(x0 * cols) - 1), min(cols, int(x1 * cols) + 2)):
                x, y = (sx + 0.5) / cols, (sy + 0.5) / rows
                if inside(x, y):
                    self.samples[sy][sx] = colour

    def rect(self, x, y, w, h, colour):
        self._fill(lambda px, py: x <= px < x + w and y <= py < y + h, colour, (x, y, x + w, y + h))

    def ellipse(self, cx, cy, rx, ry, colour):
        self._fill(lambda px, py: ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1, colour,
                   (cx - rx, cy - ry, cx + rx, cy + ry))

    def polygon(self, points, colour):
        def inside(px, py):
            hit = False
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                    hit = not hit
            return hit
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self._fill(inside, colour, (min(xs), min(ys), max(xs), max(ys)))

    def line(self, ax, ay, bx, by, thickness, colour):
        dx, dy = bx - ax, by - ay
        length = math.hypot(dx, dy) or 1
        nx, ny = -dy / length * thickness / 2, dx / length * thickness / 2
        self.polygon([(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)], colour)

    def pixels(self):
        """Each pixel the mean of its samples, or None where most samples are empty."""
        g = self.grain
        rows = []
        for y in range(self.height):
            row = []
            for x in range(self.width):
                block = [self.samples[y * g + j][x * g + i] for j in range(g) for i in range(g)]
                filled = [c for c in block if c is not None]
                if len(filled) * 2 < len(block):
                    row.append(None)
                else:
                    row.append(tuple(round(sum(c[k] for c in filled) / len(filled)) for k in range(3)))
            rows.append(row)
        return rows


def nearest(colour, palette):
    return min(palette, key=lambda p: sum((a - b) ** 2 for a, b in zip(colour, p)))


def xpm(name, pixels, palette=None):
    """The XPM text of the pixels as a C array; colours snapped to the palette when given."""
    if palette:
        pixels = [[None if c is None else nearest(c, palette) for c in row] for row in pixels]
    colours = sorted({c for row in pixels for c in row if c is not None})
    keys = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ#$%&*+=-"
    width = 1 if len(colours) < len(keys) else 2
    def key(i):
        return keys[i] if width == 1 else keys[i // len(keys)] + keys[i % len(keys)]
    code = {c: key(i + 1) for i, c in enumerate(colours)}
    blank = " " * width
    lines = [f"{len(pixels[0])} {len(pixels)} {len(colours) + 1} {width}", f"{blank} c None"]
    lines += [f"{code[c]} c #{c[0]:02x}{c[1]:02x}{c[2]:02x}" for c in colours]
    lines += ["".join(blank if c is None else code[c] for c in row) for row in pixels]
    body = ",\n".join(f'    "{line}"' for line in lines)
    return f"inline const char* const {name}[] = {{\n{body},\n}};\n"


def write_header(path, purpose, arrays):
    text = (f"// {purpose}\n// Made by scripts/draw-art.py; run it again rather than editing by hand.\n"
            "#pragma once\n\n" + "\n".join(arrays))
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as out:
        out.write(text)


# Setup: a carton with a disk going into it.
def setup_icon(size, body, flap, disk, label, arrow, outline):
    c = Canvas(size, size, 1)
    c.polygon([(0.12, 0.45), (0.88, 0.45), (0.88, 0.94), (0.12, 0.94)], outline)
    c.polygon([(0.16, 0.49), (0.84, 0.49), (0.84, 0.90), (0.16, 0.90)], body)
    c.polygon([(0.12, 0.45), (0.02, 0.30), (0.40, 0.30), (0.50, 0.45)], outline)
    c.polygon([(0.15, 0.43), (0.09, 0.34), (0.38, 0.34), (0.45, 0.43)], flap)
    c.polygon([(0.50, 0.45), (0.60, 0.30), (0.98, 0.30), (0.88, 0.45)], outline)
    c.polygon([(0.55, 0.43), (0.62, 0.34), (0.91, 0.34), (0.85, 0.43)], flap)
    c.rect(0.30, 0.02, 0.40, 0.36, outline)
    c.rect(0.33, 0.05, 0.34, 0.30, disk)
    c.rect(0.40, 0.05, 0.20, 0.10, label)
    c.rect(0.38, 0.22, 0.24, 0.13, label)
    c.polygon([(0.50, 0.86), (0.34, 0.66), (0.44, 0.66), (0.44, 0.52), (0.56, 0.52), (0.56, 0.66), (0.66, 0.66)], arrow)
    return c.pixels()


# The wizard's program icon: an envelope flying to the right, with speed lines behind it.
def flying_envelope(size):
    c = Canvas(size, size, 1 if size == 32 else 2)
    for y in (0.38, 0.55, 0.72):
        c.line(0.02, y, 0.26, y, 0.06, BLUE)
    c.polygon([(0.30, 0.30), (0.96, 0.22), (0.98, 0.74), (0.32, 0.82)], BLACK)
    c.polygon([(0.34, 0.34), (0.92, 0.27), (0.94, 0.70), (0.36, 0.77)], WHITE)
    c.line(0.34, 0.34, 0.64, 0.56, 0.05, NAVY)
    c.line(0.64, 0.56, 0.92, 0.27, 0.05, NAVY)
    c.polygon([(0.48, 0.30), (0.62, 0.04), (0.80, 0.27)], SILVER)
    c.line(0.48, 0.30, 0.62, 0.04, 0.04, BLACK)
    c.line(0.62, 0.04, 0.80, 0.27, 0.04, BLACK)
    c.rect(0.78, 0.34, 0.10, 0.12, RED)
    return c.pixels()


def globe(size):
    c = Canvas(size, size, 2)
    c.ellipse(0.5, 0.5, 0.47, 0.47, NAVY)
    c.ellipse(0.5, 0.5, 0.42, 0.42, BLUE)
    c.polygon([(0.22, 0.25), (0.45, 0.18), (0.50, 0.40), (0.35, 0.55), (0.20, 0.45)], GREEN)
    c.polygon([(0.55, 0.50), (0.80, 0.45), (0.78, 0.72), (0.60, 0.85)], GREEN)
    c.ellipse(0.35, 0.30, 0.07, 0.05, LIME)
    return c.pixels()


def two_people(size):
    c = Canvas(size, size, 2)
    for cx, top, shirt in ((0.64, 0.08, MAROON), (0.36, 0.18, TEAL)):
        c.ellipse(cx, 1.0, 0.27, 0.64 - top, BLACK)
        c.ellipse(cx, 1.0, 0.21, 0.58 - top, shirt)
        c.ellipse(cx, top + 0.2, 0.18, 0.18, BLACK)
        c.ellipse(cx, top + 0.2, 0.13, 0.13, YELLOW)
    return c.pixels()


def tray_with_letter(size):
    c = Canvas(size, size, 2)
    c.polygon([(0.20, 0.08), (0.80, 0.08), (0.80, 0.62), (0.20, 0.62)], BLACK)
    c.polygon([(0.24, 0.12), (0.76, 0.12), (0.76, 0.62), (0.24, 0.62)], WHITE)
    for y in (0.24, 0.36, 0.48):
        c.rect(0.30, y, 0.40, 0.05, GREY)
    c.polygon([(0.04, 0.50), (0.96, 0.50), (0.88, 0.94), (0.12, 0.94)], BLACK)
    c.polygon([(0.10, 0.55), (0.90, 0.55), (0.84, 0.89), (0.16, 0.89)], OLIVE)
    c.rect(0.30, 0.62, 0.40, 0.06, YELLOW)
    return c.pixels()


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


# The wizard's picture: on a teal ground, a computer with screen and keyboard, a pen, a floppy
# disk and three trays of letters. Coordinates are fractions of its 115 by 227 pixels.
def wizard_picture():
    c = Canvas(115, 227, 3)
    for band in range(40):
        c.rect(0, band / 40, 1, 1 / 40 + 0.001, mix((0, 96, 104), (0, 150, 150), band / 39))
    # three trays of letters, stacked
    for i, top in enumerate((0.05, 0.17, 0.29)):
        c.polygon([(0.16, top + 0.02), (0.84, top + 0.02), (0.84, top + 0.085), (0.16, top + 0.085)], (250, 250, 240))
        c.line(0.24, top + 0.04, 0.70, top + 0.04, 0.012, (120, 120, 160))
        c.line(0.24, top + 0.055, 0.62, top + 0.055, 0.012, (120, 120, 160))
        c.polygon([(0.08, top + 0.06), (0.92, top + 0.06), (0.86, top + 0.105), (0.14, top + 0.105)],
                  mix((150, 110, 50), (200, 160, 90), i / 2))
        c.rect(0.14, top + 0.098, 0.72, 0.008, (90, 60, 20))
    # the computer: a case, a screen with a glowing picture, a keyboard
    c.rect(0.10, 0.44, 0.80, 0.25, (60, 60, 60))
    c.rect(0.12, 0.45, 0.76, 0.23, (205, 200, 185))
    c.rect(0.20, 0.47, 0.60, 0.16, (40, 40, 40))
    for band in range(10):
        c.rect(0.23, 0.48 + band * 0.014, 0.54, 0.0145, mix((20, 60, 160), (90, 170, 230), band / 9))
    c.line(0.30, 0.53, 0.55, 0.53, 0.02, (250, 250, 250))
    c.line(0.30, 0.56, 0.66, 0.56, 0.02, (250, 250, 250))
    c.rect(0.30, 0.69, 0.40, 0.02, (150, 145, 130))
    c.rect(0.16, 0.71, 0.68, 0.04, (205, 200, 185))
    c.rect(0.62, 0.725, 0.14, 0.012, (60, 60, 60))
    c.polygon([(0.10, 0.77), (0.90, 0.77), (0.96, 0.84), (0.04, 0.84)], (60, 60, 60))
    c.polygon([(0.12, 0.775), (0.88, 0.775), (0.93, 0.835), (0.07, 0.835)], (215, 210, 195))
    for row in range(3):
        for key in range(9):
            x = 0.13 + key * 0.085 + row * 0.015
            c.rect(x, 0.785 + row * 0.017, 0.06, 0.012, (150, 145, 135))
    # a floppy disk and a pen below
    c.rect(0.12, 0.87, 0.30, 0.11, (20, 20, 30))
    c.rect(0.17, 0.87, 0.18, 0.035, (190, 190, 200))
    c.rect(0.16, 0.93, 0.22, 0.045, (240, 240, 235))
    c.line(0.52, 0.97, 0.92, 0.88, 0.025, (160, 20, 30))
    c.polygon([(0.52, 0.962), (0.52, 0.978), (0.47, 0.98)], (230, 200, 120))
    c.line(0.84, 0.892, 0.92, 0.88, 0.027, (230, 190, 60))
    return c.pixels()


def main():
    write_header("setup/resources/setup_icon.xpm.h", "Setup's icon: a carton with a disk going into it.", [
        xpm("kSetupIconMono", setup_icon(32, WHITE, WHITE, BLACK, WHITE, BLACK, BLACK), [BLACK, WHITE]),
        xpm("kSetupIconColour", setup_icon(32, OLIVE, YELLOW, NAVY, WHITE, RED, BLACK), VGA),
        xpm("kSetupIconColourBright", setup_icon(32, YELLOW, WHITE, BLUE, SILVER, LIME, BLACK), VGA),
    ])
    write_header("wizard/resources/program_icon.xpm.h", "The wizard's program icon: a flying envelope.", [
        xpm("kProgramIcon32", flying_envelope(32), VGA),
        xpm("kProgramIcon16", flying_envelope(16), VGA),
    ])
    write_header("wizard/resources/list_icons.xpm.h", "The name lists' icons: a globe, two people, a tray with a letter.", [
        xpm("kGlobeIcon", globe(16), VGA),
        xpm("kPeopleIcon", two_people(16), VGA),
        xpm("kTrayIcon", tray_with_letter(16), VGA),
    ])
    write_header("wizard/resources/wizard_picture.xpm.h",
                 "The wizard's picture: a computer, a pen, a floppy disk and trays of letters on teal.", [
        xpm("kWizardPicture", wizard_picture()),
    ])


if __name__ == "__main__":
    main()
