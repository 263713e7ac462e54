#!/bin/bash
# Regenerates the program's artwork in this folder:
#   feet.jpg     the window's photograph (276 x 183, baseline JPEG, 24-bit)
#   mainicon.ico the icon group (256 PNG, 128, 64, 48, 32, 16; all 32-bit BGRA)
# Both files are committed, so a build never needs ImageMagick; run this only
# to change the pictures. Needs ImageMagick 6 (/usr/bin/convert) and python3.
# No font files are used: every letter is drawn from the bitmap glyphs below,
# so the output depends only on the ImageMagick and libjpeg versions.
# KEEP_ICON_PNGS=DIR also leaves each icon image there as a PNG, for looking.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
CONVERT="${CONVERT:-/usr/bin/convert}"
export CONVERT
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# ImageMagick's OpenMP threads may sum blurs in another order; one thread keeps
# the output the same from run to run.
export MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1

python3 - "$here" "$work" <<'PY'
import os, struct, subprocess, sys, zlib

OUT, WORK = sys.argv[1], sys.argv[2]
CONVERT = os.environ["CONVERT"]


def im(*args):
    subprocess.run([CONVERT, *map(str, args)], check=True, cwd=WORK)


# 5 x 7 capitals for the scale's display: each row is 5 bits, leftmost first.
GLYPHS = {
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
}
# 3 x 5 capitals for the smallest icons, where a 5 x 7 glyph does not fit.
SMALL_GLYPHS = {
    "B": ["110", "101", "110", "101", "110"],
    "M": ["101", "111", "111", "101", "101"],
    "I": ["111", "010", "010", "010", "111"],
}


def pixel_text(word, x0, y0, cell, gap, glyphs=GLYPHS):
    """MVG rectangles for `word`, top-left at (x0, y0), `cell` units a dot."""
    out = []
    x = x0
    for ch in word:
        rows = glyphs[ch]
        for r, bits in enumerate(rows):
            for c, bit in enumerate(bits):
                if bit == "1":
                    ax, ay = x + c * cell, y0 + r * cell
                    out.append("rectangle %g,%g %g,%g" % (ax, ay, ax + cell - 1, ay + cell - 1))
        x += len(rows[0]) * cell + gap
    return "\n".join(out)


def text_width(word, cell, gap, glyphs=GLYPHS):
    return sum(len(glyphs[c][0]) * cell for c in word) + gap * (len(word) - 1)


# ---------------------------------------------------------------- photograph
W, H = 276, 183
CX = 127  # the window shows columns 0..254 only, so the picture centres there

# Floor: warm light tiles, lightest at the top where the heading is drawn.
tiles = ["stroke #d3c9bc stroke-width 1 fill none"]
for x in range(CX - 3 * 46 - 23, W + 46, 46):
    tiles.append("line %g,0 %g,%d" % (x + 0.5, x + 0.5, H))
for y in (40, 86, 132, 178):
    tiles.append("line 0,%g %d,%g" % (y + 0.5, W, y + 0.5))
im("-size", "%dx%d" % (W, H), "gradient:#f7f3ee-#ddd3c6",
   "-draw", "\n".join(tiles), "-blur", "0x0.6", "bg.png")

# The scale, seen from above: a white plate with a grey rim, its side showing
# below it, a soft shadow on the floor.
SX0, SX1, SY0, SY1, SR = CX - 78, CX + 78, 30, 172, 22
im("-size", "%dx%d" % (W, H), "xc:none", "-fill", "#3a2e22",
   "-draw", "roundrectangle %d,%d %d,%d %d,%d" % (SX0 + 3, SY0 + 8, SX1 + 5, SY1 + 9, SR, SR),
   "-channel", "A", "-blur", "0x5", "-evaluate", "multiply", "0.45", "+channel", "scale_shadow.png")
im("-size", "%dx%d" % (W, H), "xc:none",
   "-fill", "#aeb4ba", "-stroke", "#8d949b", "-strokewidth", "1.2",
   "-draw", "roundrectangle %d,%d %d,%d %d,%d" % (SX0, SY0 + 5, SX1, SY1 + 5, SR, SR),
   "-fill", "#fdfdfd", "-stroke", "#9aa1a8",
   "-draw", "roundrectangle %d,%d %d,%d %d,%d" % (SX0, SY0, SX1, SY1, SR, SR),
   "scale_flat.png")
# Inner shading: the plate darkens a little towards its rim.
im("scale_flat.png", "-alpha", "extract", "-blur", "0x9", "+level", "86%,100%", "scale_shade.png")
im("scale_flat.png", "scale_shade.png", "-compose", "Multiply", "-composite",
   "scale_flat.png", "-compose", "DstIn", "-composite", "scale.png")

# Display: dark glass with light dot-matrix capitals and a faint glow.
WORD = "OUCH"
cell, gap = 2, 3
tw = text_width(WORD, cell, gap)
DX0, DX1, DY0, DY1 = CX - tw // 2 - 8, CX + (tw - tw // 2) + 8, 39, 64
tx, ty = DX0 + 8, DY0 + (DY1 - DY0 - 7 * cell) // 2 + 1
im("-size", "%dx%d" % (W, H), "xc:none",
   "-fill", "#c9ced3", "-draw", "roundrectangle %d,%d %d,%d 5,5" % (DX0 - 3, DY0 - 3, DX1 + 3, DY1 + 3),
   "-fill", "#1e2a31", "-stroke", "#0e1418", "-strokewidth", "1",
   "-draw", "roundrectangle %d,%d %d,%d 3,3" % (DX0, DY0, DX1, DY1),
   "-stroke", "none", "-fill", "#ffffff22",
   "-draw", "polygon %d,%d %d,%d %d,%d %d,%d" % (DX0 + 2, DY0 + 2, DX0 + 22, DY0 + 2, DX0 + 12, DY1 - 2, DX0 + 2, DY1 - 2),
   "display.png")
im("-size", "%dx%d" % (W, H), "xc:none", "-fill", "#7fe6ff",
   "-draw", pixel_text(WORD, tx, ty, cell, gap), "-channel", "A", "-blur", "0x2",
   "-evaluate", "multiply", "0.8", "+channel", "glow.png")
im("-size", "%dx%d" % (W, H), "xc:none", "-fill", "#e4fbff",
   "-draw", pixel_text(WORD, tx, ty, cell, gap), "letters.png")


# Feet, seen from above, toes towards the display. One foot is drawn in a
# 2*CX wide frame and mirrored, so the pair is symmetric about column CX.
def foot_mvg(ox, oy, s, skin, line, crease, width=1.1):
    """A person's right foot: big toe on the left (the inner side)."""
    def p(x, y):
        return "%.2f,%.2f" % (ox + x * s, oy + y * s)

    toes = [  # centre x, centre y, rx, ry (little toe first, drawn underneath)
        (43.0, 25.5, 4.3, 5.6),
        (37.5, 18.5, 5.0, 6.6),
        (29.8, 13.0, 5.6, 7.6),
        (21.0, 9.8, 6.0, 8.6),
        (8.6, 11.5, 9.0, 11.8),
    ]
    out = ["stroke %s stroke-width %.2f fill %s" % (line, width, skin)]
    for cx, cy, rx, ry in toes:
        out.append("ellipse %s %.2f,%.2f 0,360" % (p(cx, cy), rx * s, ry * s))
    body = ("path 'M %s C %s %s %s C %s %s %s C %s %s %s C %s %s %s C %s %s %s Z'" % (
        p(0.2, 17),
        p(-0.5, 40), p(5, 55), p(6, 70),          # inner edge down to the arch
        p(7, 84), p(8, 101), p(21, 102),          # heel, inner half
        p(34, 103), p(37, 88), p(38.5, 74),       # heel, outer half
        p(41, 56), p(48, 40), p(46.5, 28),        # outer edge up to the little toe
        p(36, 21), p(12, 22), p(0.2, 17),         # ball line under the toes
    ))
    out.append(body)
    # The crease under the toes is a fold, not an edge: redraw it softer.
    out.append("stroke %s stroke-width %.2f fill none" % (crease, width * 1.2))
    out.append("path 'M %s C %s %s %s'" % (p(46.5, 28), p(36, 21), p(12, 22), p(0.2, 17)))
    out.append("stroke none")
    return "\n".join(out), [(p(cx, cy - ry * 0.42), rx * s * 0.58, ry * s * 0.42) for cx, cy, rx, ry in toes]


FX, FY, FS = CX + 9, 68, 0.96
foot, nails = foot_mvg(FX, FY, FS, "#efbf9c", "#a86a4e", "#d89d80")
nail_mvg = ["stroke #c98f7a stroke-width 0.6 fill #f8dcd2"]
for c, rx, ry in nails:
    nail_mvg.append("ellipse %s %.2f,%.2f 0,360" % (c, rx, ry))
im("-size", "%dx%d" % (2 * CX, H), "xc:none", "-draw", foot, "foot_flat.png")
im("foot_flat.png", "-alpha", "extract", "-blur", "0x5", "+level", "72%,100%", "foot_shade.png")
# A soft light along the top of the foot and on the big toe gives it volume.
im("-size", "%dx%d" % (2 * CX, H), "xc:black", "-fill", "#ffffff",
   "-draw", "ellipse %g,%g 9,30 0,360" % (FX + 20, FY + 62),
   "-draw", "ellipse %g,%g 4,5 0,360" % (FX + 8, FY + 14),
   "-blur", "0x7", "+level", "0%,22%", "foot_light.png")
im("foot_flat.png", "foot_shade.png", "-compose", "Multiply", "-composite",
   "foot_light.png", "-compose", "Screen", "-composite",
   "-draw", "\n".join(nail_mvg),
   "foot_flat.png", "-compose", "DstIn", "-composite", "foot_one.png")
im("foot_one.png", "(", "+clone", "-flop", ")", "-compose", "Over", "-composite",
   "-background", "none", "-extent", "%dx%d" % (W, H), "feet.png")
im("feet.png", "-fill", "#5a3c28", "-colorize", "100", "-channel", "A", "-blur", "0x3",
   "-evaluate", "multiply", "0.4", "+channel", "-page", "+2+4", "-background", "none",
   "-flatten", "feet_shadow.png")

im("bg.png", "scale_shadow.png", "scale.png", "display.png", "glow.png", "letters.png",
   "feet_shadow.png", "feet.png", "-background", "none", "-flatten",
   "-alpha", "off", "-type", "TrueColor", "-depth", "8", "photo.png")
im("photo.png", "-strip", "-colorspace", "sRGB", "-type", "TrueColor", "-sampling-factor", "2x2,1x1,1x1",
   "-interlace", "none", "-quality", "85", os.path.join(OUT, "feet.jpg"))


# ---------------------------------------------------------------------- icon
# A white bathroom scale with "BMI" on its display and two feet on it. Each
# size has its own layout so that plate, display and letters sit on whole
# pixels; below 64 the feet become plain soles and at 16 the letters give way
# to a dash, because anything finer only blurs.
ICON = {
    # plate x0,y0,x1,y1,radius, side depth, rim width; display box, radius;
    # letters (glyph set, cell, gap) or None for a dash; feet either
    # ("drawn", half gap between them, top, scale, line width) or
    # ("soles", one box per foot)
    256: dict(plate=(18, 14, 237, 230, 40), side=10, rim=4, shadow=7,
              disp=(50, 34, 205, 101, 10), text=(GLYPHS, 7, 10),
              feet=("drawn", 7, 110, 1.04, 2.2)),
    128: dict(plate=(9, 7, 118, 115, 20), side=5, rim=2, shadow=3.5,
              disp=(26, 17, 101, 50, 5), text=(GLYPHS, 3, 5),
              feet=("drawn", 3.5, 55, 0.52, 1.2)),
    64: dict(plate=(4, 3, 59, 57, 10), side=3, rim=1.5, shadow=2,
             disp=(10, 8, 53, 27, 3), text=(GLYPHS, 2, 3),
             feet=("drawn", 2, 31, 0.235, 0.7)),
    48: dict(plate=(3, 2, 44, 43, 8), side=2, rim=1.2, shadow=1.5,
             disp=(9, 6, 38, 19, 2), text=(SMALL_GLYPHS, 2, 2),
             feet=("soles", [(14, 23, 21, 39), (26, 23, 33, 39)])),
    32: dict(plate=(1, 1, 30, 29, 5), side=2, rim=1, shadow=1,
             disp=(6, 4, 25, 12, 1.5), text=(SMALL_GLYPHS, 1, 1),
             feet=("soles", [(9, 16, 14, 26), (17, 16, 22, 26)])),
    16: dict(plate=(0, 0, 15, 14, 3), side=1, rim=1, shadow=0,
             disp=(3, 2, 12, 6, 1), text=None,
             feet=("soles", [(4, 8, 6, 12), (9, 8, 11, 12)])),
}


def icon_png(n, layout):
    name = "icon%d" % n
    x0, y0, x1, y1, r = layout["plate"]
    side, rim = layout["side"], layout["rim"]
    size = "%dx%d" % (n, n)
    layers = []
    if layout["shadow"]:
        im("-size", size, "xc:none", "-fill", "#20272d",
           "-draw", "roundrectangle %g,%g %g,%g %g,%g" % (x0 + side * 0.3, y0 + side * 1.3, x1, y1 + side, r, r),
           "-channel", "A", "-blur", "0x%g" % layout["shadow"], "-evaluate", "multiply", "0.5", "+channel",
           name + "_shadow.png")
        layers.append(name + "_shadow.png")
    im("-size", size, "xc:none", "-strokewidth", rim,
       "-fill", "#b3bac1", "-stroke", "#6f777f",
       "-draw", "roundrectangle %g,%g %g,%g %g,%g" % (x0, y0 + side, x1, y1 + side if y1 + side < n else n - 1, r, r),
       "-fill", "#ffffff", "-stroke", "#7b838b",
       "-draw", "roundrectangle %g,%g %g,%g %g,%g" % (x0, y0, x1, y1, r, r),
       name + "_plate_flat.png")
    if n >= 48:
        im(name + "_plate_flat.png", "-alpha", "extract", "-blur", "0x%g" % (n / 24), "+level", "88%,100%",
           name + "_plate_shade.png")
        im(name + "_plate_flat.png", name + "_plate_shade.png", "-compose", "Multiply", "-composite",
           name + "_plate_flat.png", "-compose", "DstIn", "-composite", name + "_plate.png")
    else:
        im(name + "_plate_flat.png", name + "_plate.png")
    layers.append(name + "_plate.png")

    dx0, dy0, dx1, dy1, dr = layout["disp"]
    draw = ["fill #1e2a31 stroke #0e1418 stroke-width %g" % (1 if n >= 32 else 0),
            "roundrectangle %g,%g %g,%g %g,%g" % (dx0, dy0, dx1, dy1, dr, dr), "stroke none"]
    if layout["text"]:
        glyphs, cell, gap = layout["text"]
        tw = text_width("BMI", cell, gap, glyphs)
        th = len(glyphs["B"]) * cell
        tx = dx0 + (dx1 - dx0 + 1 - tw) // 2
        ty = dy0 + (dy1 - dy0 + 1 - th) // 2
        draw += ["fill #e4fbff", pixel_text("BMI", tx, ty, cell, gap, glyphs)]
    else:
        draw += ["fill #9be9ff", "rectangle %g,%g %g,%g" % (dx0 + 2, dy0 + 2, dx1 - 2, dy1 - 2)]
    feet = layout["feet"]
    if feet[0] == "soles":
        draw.append("fill #eab08c stroke #a86a4e stroke-width 1" if n >= 32 else "fill #e09a74 stroke none")
        for fx0, fy0, fx1, fy1 in feet[1]:
            if n >= 32:
                draw.append("ellipse %g,%g %g,%g 0,360" % ((fx0 + fx1) / 2, (fy0 + fy1) / 2,
                                                           (fx1 - fx0) / 2, (fy1 - fy0) / 2))
            else:
                draw.append("rectangle %g,%g %g,%g" % (fx0, fy0, fx1, fy1))
    im("-size", size, "xc:none", "-draw", "\n".join(draw), name + "_top.png")
    layers.append(name + "_top.png")
    if feet[0] == "drawn":
        _, half_gap, fy, fs, fw = feet
        # The person's right foot, mirrored about the icon's centre like the
        # photograph's pair.
        foot, nails = foot_mvg(n / 2 + half_gap, fy, fs, "#efbf9c", "#a86a4e", "#d89d80", fw)
        nail_draw = ["stroke #c98f7a stroke-width %g fill #f8dcd2" % (fw / 2)]
        for c, rx, ry in nails:
            nail_draw.append("ellipse %s %.2f,%.2f 0,360" % (c, rx, ry))
        im("-size", size, "xc:none", "-draw", foot, "-draw", "\n".join(nail_draw), name + "_foot.png")
        im(name + "_foot.png", "(", "+clone", "-flop", ")", "-compose", "Over", "-composite",
           name + "_feet.png")
        layers.append(name + "_feet.png")
    im(*layers, "-background", "none", "-flatten", "-depth", "8", name + ".png")
    raw = subprocess.run([CONVERT, name + ".png", "-depth", "8", "rgba:-"], check=True, cwd=WORK,
                         stdout=subprocess.PIPE).stdout
    assert len(raw) == n * n * 4, (n, len(raw))
    return raw


def png_bytes(n, rgba):
    """A plain RGBA PNG with no time or text chunks, so it is stable."""
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    rows = b"".join(b"\0" + rgba[y * n * 4:(y + 1) * n * 4] for y in range(n))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def dib_bytes(n, rgba):
    """BITMAPINFOHEADER, 32-bit BGRA rows bottom-up, then the 1-bit AND mask.
    The header's height counts both halves (image and mask), so it is 2n."""
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels, mask = bytearray(), bytearray()
    stride = ((n + 31) // 32) * 4
    for y in reversed(range(n)):
        row = rgba[y * n * 4:(y + 1) * n * 4]
        bits = bytearray(stride)
        for x in range(n):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


sizes = [256, 128, 64, 48, 32, 16]
images = []
for n in sizes:
    rgba = icon_png(n, ICON[n])
    # Only the 256 image is stored as PNG: the older readers that still pick
    # the smaller sizes know DIBs only.
    images.append(png_bytes(n, rgba) if n == 256 else dib_bytes(n, rgba))
ico = bytearray(struct.pack("<HHH", 0, 1, len(sizes)))
offset = 6 + 16 * len(sizes)
for n, data in zip(sizes, images):
    ico += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
for data in images:
    ico += data
with open(os.path.join(OUT, "mainicon.ico"), "wb") as f:
    f.write(ico)
if os.environ.get("KEEP_ICON_PNGS"):
    for n in sizes:
        im("icon%d.png" % n, os.path.join(os.environ["KEEP_ICON_PNGS"], "icon%d.png" % n))
PY
