#!/usr/bin/env bash
# Draws the application icons (run by hand after changing the drawing; the
# results are kept in the repository). Needs python3 and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A dark green rounded square nearly filling the image, transparent at the
# corners, with a white rounded hump and a short curved stroke above it.
python3 - "$work/icon.pam" <<'PY'
import math, sys
N, SS = 512, 3  # pixels, samples per pixel along each axis
GREEN, WHITE = (0x27, 0x3B, 0x35), (0xFF, 0xFF, 0xFF)

def bezier(points, steps=48):
    out = []
    for i in range(steps + 1):
        t = i / steps
        if len(points) == 3:
            (ax, ay), (bx, by), (cx, cy) = points
            x = (1-t)**2*ax + 2*(1-t)*t*bx + t*t*cx; y = (1-t)**2*ay + 2*(1-t)*t*by + t*t*cy
        else:
            (ax, ay), (bx, by), (cx, cy), (dx, dy) = points
            x = (1-t)**3*ax + 3*(1-t)**2*t*bx + 3*(1-t)*t*t*cx + t**3*dx
            y = (1-t)**3*ay + 3*(1-t)**2*t*by + 3*(1-t)*t*t*cy + t**3*dy
        out.append((x * N / 64, y * N / 64))
    return out

strokes = [(bezier([(16, 46), (22, 20), (42, 20), (48, 46)]), 8 * N / 64 / 2),
           (bezier([(25, 15), (32, 10), (39, 15)]), 5 * N / 64 / 2)]

def near(px, py, line, r):
    for (ax, ay), (bx, by) in zip(line, line[1:]):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px-ax)*dx + (py-ay)*dy) / (dx*dx + dy*dy or 1)))
        if (px - ax - t*dx)**2 + (py - ay - t*dy)**2 <= r*r: return True
    return False

def in_square(px, py, inset=N/64, radius=15*N/64):
    lo, hi = inset, N - inset
    if not (lo <= px <= hi and lo <= py <= hi): return False
    cx = min(max(px, lo + radius), hi - radius); cy = min(max(py, lo + radius), hi - radius)
    return (px - cx)**2 + (py - cy)**2 <= radius * radius

def box(line, r):
    xs = [p[0] for p in line]; ys = [p[1] for p in line]
    return min(xs) - r, max(xs) + r, min(ys) - r, max(ys) + r

boxes = [box(l, r) for l, r in strokes]
rows = []
for y in range(N):
    row = bytearray()
    for x in range(N):
        cover = white = 0
        for sy in range(SS):
            for sx in range(SS):
                px, py = x + (sx + .5) / SS, y + (sy + .5) / SS
                if not in_square(px, py): continue
                cover += 1
                for (l, r), (x0, x1, y0, y1) in zip(strokes, boxes):
                    if x0 <= px <= x1 and y0 <= py <= y1 and near(px, py, l, r):
                        white += 1; break
        n = SS * SS
        if cover == 0: row += bytes(4); continue
        f = white / cover
        row += bytes(round(g + (w - g) * f) for g, w in zip(GREEN, WHITE)) + bytes([round(255 * cover / n)])
    rows.append(bytes(row))
with open(sys.argv[1], "wb") as out:
    out.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (N, N))
    out.write(b"".join(rows))
PY

png() { convert "$work/icon.pam" -filter Box -resize "$1x$1" "PNG32:$2"; }
png 32 32x32.png
png 128 128x128.png
png 256 128x128@2x.png
png 16 "$work/16.png"
png 64 "$work/64.png"
convert "$work/icon.pam" "PNG32:$work/512.png"
# The window icon compiled into the program: 32 x 32 RGBA, 4096 bytes.
convert 32x32.png -depth 8 rgba:32x32.rgba
convert "$work/16.png" 32x32.png "$work/64.png" 128x128.png 128x128@2x.png icon.ico
# icns: "icns", the file's length, then PNG entries of 32, 128, 256 and 512 pixels.
python3 - "$work" <<'PY'
import struct, sys
w = sys.argv[1]
entries = [(b"icp5", "32x32.png"), (b"ic07", "128x128.png"), (b"ic08", "128x128@2x.png"), (b"ic09", w + "/512.png")]
body = b"".join(t + struct.pack(">I", 8 + len(d)) + d for t, d in ((t, open(f, "rb").read()) for t, f in entries))
open("icon.icns", "wb").write(b"icns" + struct.pack(">I", 8 + len(body)) + body)
PY
