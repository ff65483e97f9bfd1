#!/usr/bin/env python3
"""Makes the bundled sample pictures: python3 with its standard library, and
cjpeg (Debian libjpeg-turbo-progs) for the JPEGs. Run from anywhere:
    python3 samples/make-samples.py
The pictures are committed, so ./run never needs this."""
import math
import os
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def gradient(x, y, w, h):
    r = 255 * x // (w - 1)
    g = 255 * y // (h - 1)
    b = int(127.5 + 127.5 * math.sin((x + y) / 9.0))
    return r, g, b


# --- PNG -------------------------------------------------------------------

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, prev, bpp):
    out = bytearray([kind])
    for i, v in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i] if prev else 0
        c = prev[i - bpp] if prev and i >= bpp else 0
        pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((v - pred) & 0xFF)
    return out


def pack_rows(rows, bpp):
    """Filters each row, cycling through the five filter types."""
    data, prev = bytearray(), None
    for n, row in enumerate(rows):
        data += filter_row(n % 5, row, prev, bpp)
        prev = row
    return data


def row_bytes(pixels, depth, channels):
    """pixels: tuples of samples; packs sub-byte depths big-endian first."""
    if depth == 16:
        return bytearray(b"".join(struct.pack(">" + "H" * channels, *p) for p in pixels))
    if depth == 8:
        return bytearray(s for p in pixels for s in p)
    out, acc, bits = bytearray(), 0, 0
    for p in pixels:
        acc = (acc << depth) | p[0]
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return out


def png_stream(width, height, depth, colour, pixel, extra=b"", interlace=False):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bpp = max(1, depth * channels // 8)
    if interlace:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
                  (0, 1, 1, 2)]
        data = bytearray()
        for x0, y0, dx, dy in passes:
            xs, ys = range(x0, width, dx), range(y0, height, dy)
            if not xs or not ys:
                continue
            data += pack_rows([row_bytes([pixel(x, y) for x in xs], depth, channels) for y in ys], bpp)
    else:
        data = pack_rows([row_bytes([pixel(x, y) for x in range(width)], depth, channels)
                          for y in range(height)], bpp)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 1 if interlace else 0)
    return chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(bytes(data), 9)) + chunk(b"IEND", b"")


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
MNG_SIGNATURE = b"\x8aMNG\r\n\x1a\n"


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def make_pngs():
    w, h = 160, 120
    write("rgb8.png", PNG_SIGNATURE + png_stream(w, h, 8, 2, lambda x, y: gradient(x, y, w, h)))
    # 16 bits a sample with alpha: a gradient fading out to the right.
    write("rgba16.png", PNG_SIGNATURE + png_stream(
        96, 64, 16, 6,
        lambda x, y: (x * 689, y * 1040, 65535 - x * 689, 65535 - x * 689 // 2)))
    # Adam7 with a size that leaves some passes short.
    write("interlaced.png", PNG_SIGNATURE + png_stream(
        37, 29, 8, 2, lambda x, y: gradient(x, y, 37, 29), interlace=True))
    # 16 colours at 4 bits, with a gamma chunk.
    palette = bytes(c for i in range(16) for c in (i * 17, 255 - i * 17, (i * 53) % 256))
    write("palette4.png", PNG_SIGNATURE + png_stream(
        64, 48, 4, 3, lambda x, y: (((x // 8) + (y // 8) * 2) % 16,),
        extra=chunk(b"gAMA", struct.pack(">I", 45455)) + chunk(b"PLTE", palette)))
    # Grey with alpha: a soft disc.
    write("greyalpha.png", PNG_SIGNATURE + png_stream(
        64, 64, 8, 4,
        lambda x, y: (255 - 4 * x // 2 % 256, max(0, 255 - int(8 * math.hypot(x - 32, y - 32))))))
    # 1-bit grey checkerboard.
    write("grey1.png", PNG_SIGNATURE + png_stream(50, 30, 1, 0, lambda x, y: (((x // 5) + (y // 5)) % 2,)))


def make_mng():
    w, h = 48, 32
    mhdr = struct.pack(">IIIIIII", w, h, 1000, 0, 2, 2, 0)
    first = png_stream(w, h, 8, 2, lambda x, y: (255 - 5 * x, 8 * y, 128))
    second = png_stream(w, h, 8, 2, lambda x, y: (0, 0, 255))
    write("two-frames.mng.png", MNG_SIGNATURE + chunk(b"MHDR", mhdr) + first + second + chunk(b"MEND", b""))


# --- BMP -------------------------------------------------------------------



def make_bmps():
    # 256 colours, Windows 3.x 40-byte header.
    w, h = 128, 96
    table = b"".join(struct.pack("<BBBB", (i * 7) % 256, i, 255 - i, 0) for i in range(256))
    rows = b""
    for y in range(h):  # bottom row first
        row = bytes((x * 2 + y) % 256 for x in range(w))
        rows += row + b"\0" * ((-len(row)) % 4)
    off = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    write("palette256.bmp", b"BM" + struct.pack("<IHHI", off + len(rows), 0, 0, off) + info + table + rows)

    # OS/2 1.x: 12-byte header, 3-byte colour entries, 8 bits, an odd width.
    w, h = 75, 50
    table = b"".join(struct.pack("<BBB", 255 - i, i // 2, i) for i in range(256))
    rows = b""
    for y in range(h):
        row = bytes(int(255 * (0.5 + 0.5 * math.cos(math.hypot(x - w / 2, y - h / 2) / 4))) for x in range(w))
        rows += row + b"\0" * ((-len(row)) % 4)
    off = 14 + 12 + len(table)
    info = struct.pack("<IHHHH", 12, w, h, 1, 8)
    write("os2-v1.bmp", b"BM" + struct.pack("<IHHI", off + len(rows), 0, 0, off) + info + table + rows)


# --- JPEG ------------------------------------------------------------------

def make_jpegs():
    with tempfile.TemporaryDirectory() as tmp:
        w, h = 256, 192
        ppm = os.path.join(tmp, "g.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (w, h))
            f.write(bytes(c for y in range(h) for x in range(w) for c in gradient(x, y, w, h)))
        with open(os.path.join(HERE, "gradient.jpg"), "wb") as out:
            subprocess.run(["cjpeg", "-quality", "85", ppm], stdout=out, check=True)
        w, h = 200, 150
        pgm = os.path.join(tmp, "g.pgm")
        with open(pgm, "wb") as f:
            f.write(b"P5 %d %d 255\n" % (w, h))
            f.write(bytes(int(127.5 + 127.5 * math.sin(x / 11.0) * math.cos(y / 7.0))
                          for y in range(h) for x in range(w)))
        with open(os.path.join(HERE, "grey.jpeg"), "wb") as out:
            subprocess.run(["cjpeg", "-grayscale", "-progressive", "-quality", "80", pgm], stdout=out,
                           check=True)


if __name__ == "__main__":
    make_pngs()
    make_mng()
    make_bmps()
    make_jpegs()
