#!/usr/bin/env python3
"""Draws the application and tray icons: a dark charcoal rounded square on a
transparent ground with a bright blue arrowhead pointing up in its middle."""
import struct, zlib, sys

def png(size):
    px = []
    r = size * 0.22          # corner radius
    pad = size * 0.03
    for y in range(size):
        row = bytearray()
        for x in range(size):
            cx, cy = x + 0.5, y + 0.5
            # rounded square coverage (simple 4x4 supersampling)
            cov = 0
            arrow = 0
            for sy in range(4):
                for sx in range(4):
                    px_ = x + (sx + 0.5) / 4
                    py_ = y + (sy + 0.5) / 4
                    lo, hi = pad, size - pad
                    inside = lo <= px_ <= hi and lo <= py_ <= hi
                    if inside:
                        qx = min(max(px_, lo + r), hi - r)
                        qy = min(max(py_, lo + r), hi - r)
                        inside = (px_ - qx) ** 2 + (py_ - qy) ** 2 <= r * r
                    if inside:
                        cov += 1
                        # arrowhead: triangle apex at top centre, notch at bottom
                        u = (px_ - size / 2) / size
                        v = (py_ - size * 0.24) / size
                        if 0 <= v <= 0.52:
                            half = v * 0.62
                            notch = max(0.0, (v - 0.30)) * 1.6
                            if abs(u) <= half and not (abs(u) <= notch and v > 0.30):
                                arrow += 1
            a = cov / 16
            if a == 0:
                row += bytes((0, 0, 0, 0))
            else:
                t = arrow / max(cov, 1)
                cr = round(43 * (1 - t) + 59 * t)
                cg = round(43 * (1 - t) + 140 * t)
                cb = round(46 * (1 - t) + 255 * t)
                row += bytes((cr, cg, cb, round(a * 255)))
        px.append(bytes(row))
    raw = b''.join(b'\x00' + row for row in px)
    def chunk(t, d):
        c = struct.pack('>I', len(d)) + t + d
        return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    ihdr = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')

for name, size in (('32x32.png', 32), ('128x128.png', 128), ('128x128@2x.png', 256), ('tray.png', 32)):
    open(name, 'wb').write(png(size))
