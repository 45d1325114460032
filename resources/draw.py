#!/usr/bin/env python3
"""Draws fennelpad's window icon and notice banner and writes them as ICO, PNG, SVG and GIF files.

Standard library only, and deterministic: every run writes the same bytes, so the committed files can be
checked against a fresh run.  Usage: draw.py [--out DIR] (DIR defaults to this script's folder).
"""

import argparse
import math
import os
import struct
import sys
import zlib
from fractions import Fraction

# ---------------------------------------------------------------------------------------------------------
# Window icon: hand-drawn pixel maps over the classic 16-colour palette.

WINDOWS16 = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]

# One letter per palette index; '.' is transparent.
ICON_KEY = {
    'K': 0, 'm': 1, 'g': 2, 'o': 3, 'n': 4, 'p': 5, 't': 6, 's': 7,
    'd': 8, 'r': 9, 'G': 10, 'y': 11, 'b': 12, 'f': 13, 'c': 14, 'w': 15,
}

ICON32 = """
................................
.......d...d...d...d............
.......s...s...s...s............
...KKKKsKKKsKKKsKKKsKKKK........
...KGGGKGGGKGGGKGGGKGGGKd.......
...KgggggggggggggggggggKd.......
...KgggggggggggggggggggKd.......
...KgggggggggggggggggggKd.......
...KKKKKKKKKKKKKKKKKKKKKd.......
...KwwwrwwwwwwwwwwwwwwwKd.......
...KwwwrwwwwwwwwwwwwwwwKd.......
...KwwwrwnnnnwnnnwnnnnwKd.......
...KsssrsssssssssssssssKd.......
...KwwwrwwwwwwwwwwwwwwwKd.......
...KwwwrwnnnwnnnnnwnnnwKd.......
...KsssrsssssssssssssssKd.......
...KwwwrwwwwwwwwwwwwwwwKd.......
...KwwwrwnnnnnwnnnnwwwwKd.......
...KsssrsssssssssssssssKd.......
...KwwwrwwwwwwwwwwwwwwwKd.......
...KwwwrwnnnwnnnnwnnwwwKd.......
...KsssrsssssssssssssssKd.......
...KwwwrwwwwwwwwwwwwwwwKd.......
...KwwwrwwwwwwwwwwwwwwwKd.......
...KsssrsssssssssssssssKd.......
...KwwwrwwwwwwwwwwwwwwwKd.......
...KwwwrwwwwwwwwwwwwwwwKd.......
...KsssrsssssssssssssssKd.......
...KKKKKKKKKKKKKKKKKKKKKd.......
....ddddddddddddddddddddd.......
................................
................................
"""

ICON16 = """
................
....s..s..s.....
.KKKsKKsKKsKK...
.KGGGGGGGGGGKd..
.KggggggggggKd..
.KKKKKKKKKKKKd..
.KwwrwwwwwwwKd..
.KwwrwnnnwnwKd..
.KssrsssssssKd..
.KwwrwnnwnnwKd..
.KssrsssssssKd..
.KwwrwnnnnwwKd..
.KssrsssssssKd..
.KwwrwwwwwwwKd..
.KKKKKKKKKKKKd..
..dddddddddddd..
"""

# A fennel sprig laid over the lower right corner of the pad: the last layer of each map.
SPRIG32 = """
................................
................................
................................
................................
................................
................................
................................
.......................yy.yy.yy.
.......................oy.oy.oy.
........................g.g.g...
.........................ggg....
..........................g.....
........................G.g.G...
.........................GgG....
.......................G..g..G..
........................G.g.G...
.........................GgG....
.......................G..g..G..
........................G.g.G...
.........................GgG....
.......................G..g..G..
........................G.g.G...
.........................GgG....
..........................g.....
........................G.g.G...
.........................GgG....
..........................g.....
.........................g......
.........................g......
........................g.......
........................g.......
.......................g........
"""

SPRIG16 = """
................
................
................
................
................
................
............y.y.
............ogo.
.............g..
............GgG.
.............g..
...........G.g.G
............GgG.
.............g..
............g...
............g...
"""


def parse_icon(art, sprig):
    """Returns rows of palette indices, None for a transparent pixel."""
    rows = art.strip('\n').split('\n')
    over = sprig.strip('\n').split('\n')
    size = len(rows)
    assert len(over) == size and all(len(r) == size for r in rows + over), 'icon maps must be square'
    pixels = []
    for row, top in zip(rows, over):
        line = []
        for base, mark in zip(row, top):
            letter = mark if mark != '.' else base
            line.append(None if letter == '.' else ICON_KEY[letter])
        pixels.append(line)
    return pixels


def ico_image(pixels):
    """One BMP-in-ICO image: a 4-bit colour bitmap and the 1-bit AND mask, both bottom-up."""
    size = len(pixels)
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor_rows, and_rows = [], []
    for row in reversed(pixels):
        colour = bytearray(xor_stride)
        mask = bytearray(and_stride)
        for x, index in enumerate(row):
            nibble = 0 if index is None else index
            colour[x // 2] |= nibble << (4 if x % 2 == 0 else 0)
            if index is None:
                mask[x // 8] |= 0x80 >> (x % 8)
        xor_rows.append(bytes(colour))
        and_rows.append(bytes(mask))
    bits = b''.join(xor_rows) + b''.join(and_rows)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, len(bits), 0, 0, 16, 0)
    palette = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in WINDOWS16)
    return header + palette + bits


def ico_bitmap32(rows):
    """One BMP-in-ICO image of 32-bit BGRA pixels and its 1-bit AND mask, both bottom-up."""
    size = len(rows)
    and_stride = ((size + 31) // 32) * 4
    colour, mask = bytearray(), bytearray()
    for row in reversed(rows):
        line = bytearray(and_stride)
        for x, (r, g, b, a) in enumerate(row):
            colour += bytes((b, g, r, a))
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    bits = bytes(colour) + bytes(mask)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(bits), 0, 0, 0, 0)
    return header + bits


def write_ico_entries(entries):
    """An ICO file of (size, colour count, bits per pixel, image bytes) entries, in their order."""
    directory = struct.pack('<HHH', 0, 1, len(entries))
    offset = len(directory) + 16 * len(entries)
    table = b''
    for size, colours, bits, blob in entries:
        table += struct.pack('<BBBBHHII', size % 256, size % 256, colours, 0, 1, bits, len(blob), offset)
        offset += len(blob)
    return directory + table + b''.join(blob for _, _, _, blob in entries)


def write_ico(images):
    return write_ico_entries([(len(pixels), 16, 4, ico_image(pixels)) for pixels in images])


def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def stored_zlib(data):
    """A zlib stream of stored deflate blocks, so the bytes do not depend on the zlib build."""
    out = bytearray(b'\x78\x01')
    pos = 0
    while True:
        block = data[pos:pos + 65535]
        pos += len(block)
        final = 1 if pos >= len(data) else 0
        out += struct.pack('<BHH', final, len(block), len(block) ^ 0xFFFF) + block
        if final:
            break
    out += struct.pack('>I', zlib.adler32(data))
    return bytes(out)


# Deflate with its fixed Huffman codes (RFC 1951), written here for the same reason: the bytes
# are this script's alone. Matches are looked for only at the distances where a pixel picture repeats
# itself (the pixel before and the row above), which is all that an enlarged pixel map needs.
LENGTH_BASES = (3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115,
                131, 163, 195, 227, 258)
LENGTH_EXTRA = (0,) * 8 + (1,) * 4 + (2,) * 4 + (3,) * 4 + (4,) * 4 + (5,) * 4 + (0,)
DISTANCE_BASES = (1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537,
                  2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577)
DISTANCE_EXTRA = tuple(max(0, i // 2 - 1) for i in range(30))


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = self.count = 0

    def bits(self, value, width):
        """Extra bits and header fields: least significant bit first."""
        self.acc |= value << self.count
        self.count += width
        while self.count >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.count -= 8

    def code(self, value, width):
        """A Huffman code: most significant bit first."""
        self.bits(int(format(value, f'0{width}b')[::-1], 2), width)

    def finish(self):
        if self.count:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def fixed_symbol(writer, symbol):
    if symbol < 144:
        writer.code(0x30 + symbol, 8)
    elif symbol < 256:
        writer.code(0x190 + symbol - 144, 9)
    elif symbol < 280:
        writer.code(symbol - 256, 7)
    else:
        writer.code(0xC0 + symbol - 280, 8)


def fixed_match(writer, length, distance):
    index = max(i for i, base in enumerate(LENGTH_BASES) if base <= length)
    fixed_symbol(writer, 257 + index)
    writer.bits(length - LENGTH_BASES[index], LENGTH_EXTRA[index])
    index = max(i for i, base in enumerate(DISTANCE_BASES) if base <= distance)
    writer.code(index, 5)
    writer.bits(distance - DISTANCE_BASES[index], DISTANCE_EXTRA[index])


def picture_zlib(data, pixel, stride):
    """A zlib stream of one fixed-Huffman block; `pixel` and `stride` are the picture's repeat distances."""
    writer = BitWriter()
    writer.bits(1, 1)  # the final block
    writer.bits(1, 2)  # fixed codes
    pos = 0
    while pos < len(data):
        best, distance = 0, 0
        for d in (pixel, stride):
            if d > pos:
                continue
            length = 0
            while length < 258 and pos + length < len(data) and data[pos + length] == data[pos + length - d]:
                length += 1
            if length > best:
                best, distance = length, d
        if best >= 3:
            fixed_match(writer, best, distance)
            pos += best
        else:
            fixed_symbol(writer, data[pos])
            pos += 1
    fixed_symbol(writer, 256)
    stream = b'\x78\x01' + writer.finish() + struct.pack('>I', zlib.adler32(data))
    if zlib.decompress(stream) != data:
        raise AssertionError('the deflate encoder does not round-trip')
    return stream


def write_icon_png(pixels):
    """An indexed PNG: the 16 colours plus one fully transparent entry."""
    size = len(pixels)
    transparent = len(WINDOWS16)
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        raw += bytes(transparent if index is None else index for index in row)
    palette = b''.join(bytes(rgb) for rgb in WINDOWS16) + b'\x00\x00\x00'
    alpha = b'\xff' * len(WINDOWS16) + b'\x00'
    return (b'\x89PNG\r\n\x1a\n'
            + png_chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 3, 0, 0, 0))
            + png_chunk(b'PLTE', palette)
            + png_chunk(b'tRNS', alpha)
            + png_chunk(b'IDAT', stored_zlib(bytes(raw)))
            + png_chunk(b'IEND', b''))


# ---------------------------------------------------------------------------------------------------------
# Desktop icons: the two pixel maps at the small sizes of the icon theme and of the tray, and the map of 32
# pixels as SVG.

THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# What notification areas ask for, and twice each for a screen at twice the density.
TRAY_SIZES = (16, 22, 24, 32, 48)
PNG_SIZES = tuple(sorted(set(THEME_SIZES) | set(TRAY_SIZES) | {2 * size for size in TRAY_SIZES}))


def design_for(size, designs):
    """The map a size is drawn from: the largest one that the size is a whole multiple of, so that its
    pixels stay sharp squares; otherwise the largest one that is not bigger than the size."""
    whole = [pixels for pixels in designs if size % len(pixels) == 0]
    if whole:
        return max(whole, key=len)
    return max((pixels for pixels in designs if len(pixels) <= size), key=len)


def enlarge(pixels, factor):
    """Each pixel of the map as a factor x factor square."""
    return [[index for index in row for _ in range(factor)] for row in pixels for _ in range(factor)]


def cover(source, size):
    """How much of each source pixel lies under each of size target pixels, as exact fractions."""
    weights = []
    for target in range(size):
        low, high = Fraction(target * source, size), Fraction((target + 1) * source, size)
        weights.append([(s, min(high, s + 1) - max(low, s))
                        for s in range(math.floor(low), math.ceil(high)) if min(high, s + 1) > max(low, s)])
    return weights


def resample(pixels, size):
    """The map drawn as squares and read at size x size pixels, each the exact average of the area it
    covers (colour weighted by coverage): RGBA rows with 8-bit channels, rounded half to even."""
    weights = cover(len(pixels), size)
    out = []
    for y_parts in weights:
        row = []
        for x_parts in weights:
            area = Fraction(0)
            total = [Fraction(0)] * 3
            for sy, wy in y_parts:
                for sx, wx in x_parts:
                    index = pixels[sy][sx]
                    if index is not None:
                        w = wy * wx
                        area += w
                        for i in range(3):
                            total[i] += WINDOWS16[index][i] * w
            # Each target pixel covers an area of (len / size) squared source pixels.
            share = area * Fraction(size, len(pixels)) ** 2
            if area == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(t / area) for t in total) + (round(share * 255),))
        out.append(row)
    return out


def write_rgba_png(rows, compress=False):
    """A truecolour PNG with alpha; stored, or compressed with this script's own deflate."""
    size = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)
    data = picture_zlib(bytes(raw), 4, 1 + 4 * size) if compress else stored_zlib(bytes(raw))
    return (b'\x89PNG\r\n\x1a\n'
            + png_chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + png_chunk(b'IDAT', data)
            + png_chunk(b'IEND', b''))


# ---------------------------------------------------------------------------------------------------------
# Large icons: the design drawn again as shapes at the size asked, with smooth edges and 8-bit alpha, rather
# than a small map enlarged. A layout puts each shape where its pixel map has it (a unit is one pixel of the
# map): the sizes below 32 follow the 16 px map, which shows less, the others the 32 px map. The pad and its
# lines keep to whole pixels, so that they stay sharp; the writing, the rings and the sprig are drawn where
# they fall.

# The Linux pictures of this size and above are drawn; below it they come from the maps.
DRAWN_FROM = 48
# The program file's icon beside its two 16-colour images: each size Windows asks for at 100 to 200 % and
# Explorer's largest.
ICO_DRAWN_SIZES = (20, 24, 40, 48, 64, 256)


def palette_colour(letter):
    return WINDOWS16[ICON_KEY[letter]]


LAYOUTS = {
    16: {
        'pad': (1, 2, 13, 15),
        'band': (2, 3, 12, 5),
        'paper': (2, 6, 12, 14),
        'margin': 4,
        'rules': (8, 10, 12),
        # Each line of writing: its row and the columns [start, end) of its words.
        'writing': ((7, ((6, 9), (10, 11))), (9, ((6, 8), (9, 11))), (11, ((6, 10),))),
        'rings': (4, 7, 10),
        'ring_span': (1.5, 2.6),
        'holes': False,
        # The stem from the flowers down, and the bend at its foot (a quadratic curve: start, control, end).
        'stem': ((13.5, 7.4), (13.5, 13.4)),
        'foot': ((13.5, 13.4), (13.5, 14.6), (12.6, 15.7)),
        'rays': (((13.5, 8.0), (12.7, 7.3)), ((13.5, 8.0), (14.3, 7.3))),
        # Each flower head: its centre and radius; yellow, shaded olive at its lower left.
        'flowers': ((12.5, 6.9, 0.62), (14.5, 6.9, 0.62)),
        # Each leaf from the stem outwards and up.
        'leaves': (((13.5, 10.5), (12.3, 9.3)), ((13.5, 10.5), (14.7, 9.3)),
                   ((13.5, 13.4), (11.4, 11.3)), ((13.5, 13.4), (15.6, 11.3))),
        'stem_width': 1.0, 'leaf_width': 0.85,
    },
    32: {
        'pad': (3, 3, 24, 29),
        'band': (4, 4, 23, 8),
        'paper': (4, 9, 23, 28),
        'margin': 7,
        'rules': (12, 15, 18, 21, 24, 27),
        'writing': ((11, ((9, 13), (14, 17), (18, 22))), (14, ((9, 12), (13, 18), (19, 22))),
                    (17, ((9, 14), (15, 19))), (20, ((9, 12), (13, 17), (18, 20)))),
        'rings': (7, 11, 15, 19),
        'ring_span': (1.5, 4.2),
        'holes': True,
        'stem': ((26.5, 10.8), (26.5, 26.0)),
        'foot': ((26.5, 26.0), (26.4, 29.0), (23.8, 31.5)),
        'rays': (((26.5, 11.6), (24.4, 8.9)), ((26.5, 11.6), (26.9, 8.9)), ((26.5, 11.6), (29.6, 8.9))),
        'flowers': ((24.0, 8.0, 1.0), (27.0, 8.0, 1.0), (30.0, 8.0, 1.0)),
        'leaves': tuple(((26.5, base + 0.5), (26.5 + side * length, base + 0.5 - length))
                        for base, length in ((14, 2), (17, 3), (20, 3), (23, 3), (26, 2)) for side in (-1, 1)),
        'stem_width': 1.0, 'leaf_width': 0.85,
    },
}


def box_distance(left, top, right, bottom, radius=0.0):
    """The signed distance from a point to a rectangle with rounded corners (negative inside)."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    half_w, half_h = (right - left) / 2 - radius, (bottom - top) / 2 - radius

    def distance(x, y):
        qx, qy = abs(x - cx) - half_w, abs(y - cy) - half_h
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius
    return distance


def stroke_distance(points, width):
    """The signed distance from a point to a line through the points, `width` wide with round ends."""
    pieces = list(zip(points, points[1:])) or [(points[0], points[0])]
    half = width / 2

    def distance(x, y):
        best = math.inf
        for (ax, ay), (bx, by) in pieces:
            dx, dy = bx - ax, by - ay
            length2 = dx * dx + dy * dy
            t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
            best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
        return best - half
    return distance


def quadratic(start, control, end, steps=12):
    return [tuple((1 - t) ** 2 * s + 2 * (1 - t) * t * c + t * t * e for s, c, e in zip(start, control, end))
            for t in (i / steps for i in range(steps + 1))]


class Drawing:
    """A square RGBA picture of premultiplied channels, over which shapes are laid by their coverage: at each
    pixel's centre, half a pixel (or `soft` pixels, for a blurred edge) on either side of the shape's edge."""

    def __init__(self, size):
        self.size = size
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def fill(self, distance, bounds, colour, alpha=1.0, soft=1.0):
        """Lays a shape given by its signed distance (in pixels) over the picture; bounds (left, top, right,
        bottom) in pixels hold it; colour is an RGB triple or a function of the pixel's centre."""
        left, top, right, bottom = bounds
        reach = int(math.ceil(soft)) + 1
        for y in range(max(0, int(math.floor(top)) - reach), min(self.size, int(math.ceil(bottom)) + reach)):
            for x in range(max(0, int(math.floor(left)) - reach), min(self.size, int(math.ceil(right)) + reach)):
                cover = 0.5 - distance(x + 0.5, y + 0.5) / soft
                if cover <= 0:
                    continue
                a = min(1.0, cover) * alpha
                rgb = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                pixel = self.pixels[y * self.size + x]
                for i in range(3):
                    pixel[i] = rgb[i] * a + pixel[i] * (1 - a)
                pixel[3] = a + pixel[3] * (1 - a)

    def rows(self):
        """RGBA rows of 8-bit channels, not premultiplied; a pixel without cover is (0, 0, 0, 0)."""
        out = []
        for y in range(self.size):
            row = []
            for r, g, b, a in self.pixels[y * self.size:(y + 1) * self.size]:
                alpha = round(a * 255)
                if alpha == 0:
                    row.append((0, 0, 0, 0))
                else:
                    row.append(tuple(min(255, max(0, round(c / a))) for c in (r, g, b)) + (alpha,))
            out.append(row)
        return out


def vertical_blend(top, bottom, first, second):
    """Colour by height: `first` above `top`, `second` below `bottom`, smoothly between."""
    def colour(_, y):
        t = max(0.0, min(1.0, (y - top) / (bottom - top)))
        return mix(first, second, t * t * (3 - 2 * t))
    return colour


def draw_icon(size):
    """The icon drawn at `size` pixels from the layout of the map it follows; RGBA rows."""
    grid = 16 if size < 32 else 32
    layout = LAYOUTS[grid]
    unit = size / grid
    picture = Drawing(size)

    def px(value):
        return value * unit

    def edge(value):
        """A unit position on the nearest pixel boundary."""
        return float(round(value * unit))

    def line(centre, width):
        """A line `width` units thick about `centre`, both edges on pixel boundaries: (start, end)."""
        start = round(centre * unit - thickness(width) / 2)
        return float(start), float(start + thickness(width))

    def thickness(width):
        """A line's width in whole pixels."""
        return max(1, round(width * unit))

    def on_pixels(centre, width):
        """The centre of an upright line `width` units wide moved to where its edges fall on pixel
        boundaries."""
        return math.floor(centre) + 0.5 if thickness(width) % 2 else float(round(centre))

    black, white = palette_colour('K'), palette_colour('w')
    pad_left, pad_top, pad_right, pad_bottom = (edge(v) for v in layout['pad'])
    radius = max(1.0, 0.9 * unit)
    border = edge(layout['band'][0]) - pad_left

    # The shadow: the pad's shape a unit down and to the right, its edge blurred.
    shift = px(1)
    picture.fill(box_distance(pad_left + shift, pad_top + shift, pad_right + shift, pad_bottom + shift, radius),
                 (pad_left + shift, pad_top + shift, pad_right + shift, pad_bottom + shift),
                 black, alpha=0.45, soft=max(1.0, 0.8 * unit))
    # The pad: a black outline round the green band and the paper.
    pad_box = (pad_left, pad_top, pad_right, pad_bottom)
    picture.fill(box_distance(*pad_box, radius), pad_box, black)
    inner = box_distance(pad_left + border, pad_top + border, pad_right - border, pad_bottom - border,
                         max(0.0, radius - border))

    def inside(box):
        rectangle = box_distance(*box)
        return lambda x, y: max(rectangle(x, y), inner(x, y))

    band = tuple(edge(v) for v in layout['band'])
    picture.fill(inside(band), band,
                 vertical_blend(band[1], band[1] + 0.45 * (band[3] - band[1]), palette_colour('G'),
                                palette_colour('g')))
    paper = tuple(edge(v) for v in layout['paper'])
    picture.fill(inside(paper), paper, white)
    for row in layout['rules']:
        top, bottom = line(row + 0.5, 0.75)
        rule = (paper[0], top, paper[2], bottom)
        picture.fill(inside(rule), rule, palette_colour('s'))
    left, right = line(layout['margin'] + 0.5, 0.9)
    margin = (left, paper[1], right, paper[3])
    picture.fill(inside(margin), margin, palette_colour('r'))
    # The writing: a bar with round ends over each word's columns, on whole pixels.
    for row, words in layout['writing']:
        top, bottom = line(row + 0.5, 1.0)
        for start, end in words:
            word = (edge(start), top, edge(end), bottom)
            picture.fill(box_distance(*word, (bottom - top) / 2), word, palette_colour('n'))
    # The rings of the binding, through the top of the pad into its holes in the band.
    ring_top, ring_bottom = layout['ring_span']
    for column in layout['rings']:
        x = on_pixels(px(column + 0.5), 1.0)
        if layout['holes']:
            hole = (x, px(4.5))
            picture.fill(stroke_distance([hole], px(1.1)), (x - unit, hole[1] - unit, x + unit, hole[1] + unit),
                         black)
        ring = [(x, px(ring_top)), (x, px(ring_bottom))]
        bounds = (x - unit, px(ring_top) - unit, x + unit, px(ring_bottom) + unit)
        picture.fill(stroke_distance(ring, thickness(1.0)), bounds, palette_colour('d'))
        shine = [(x - px(0.12), px(ring_top)), (x - px(0.12), px(ring_bottom))]
        picture.fill(stroke_distance(shine, px(0.45)), bounds, palette_colour('s'))
    # The fennel sprig over the pad's lower right corner: the stem, its leaves and the flower heads.
    # The sprig moves sideways as a whole so that its upright stem keeps to whole pixels.
    stem_x = px(layout['stem'][0][0])
    sideways = on_pixels(stem_x, layout['stem_width']) - stem_x

    def points_of(units):
        return [(px(x) + sideways, px(y)) for x, y in units]

    stem_points = points_of([layout['stem'][0]] + quadratic(*layout['foot']))

    def around(points, margin):
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        return (min(xs) - margin, min(ys) - margin, max(xs) + margin, max(ys) + margin)

    picture.fill(stroke_distance(stem_points, thickness(layout['stem_width'])), around(stem_points, unit),
                 palette_colour('g'))
    for leaf in layout['leaves']:
        points = points_of(leaf)
        picture.fill(stroke_distance(points, px(layout['leaf_width'])), around(points, unit), palette_colour('G'))
    for ray in layout['rays']:
        points = points_of(ray)
        picture.fill(stroke_distance(points, px(0.75)), around(points, unit), palette_colour('g'))
    for x, y, r in layout['flowers']:
        shade = (px(x - 0.35 * r) + sideways, px(y + 0.45 * r))
        picture.fill(stroke_distance([shade], px(1.5 * r)), around([shade], px(r)), palette_colour('o'))
        bloom = (px(x + 0.1 * r) + sideways, px(y - 0.25 * r))
        picture.fill(stroke_distance([bloom], px(1.9 * r)), around([bloom], px(r)), palette_colour('y'))
    return picture.rows()


def theme_png(designs, size):
    """The picture of one size of the icon theme and the tray: drawn from DRAWN_FROM up, below that a map
    (enlarged by a whole factor when the size is one, else read by area)."""
    if size >= DRAWN_FROM:
        return write_rgba_png(draw_icon(size), compress=True)
    pixels = design_for(size, designs)
    if size % len(pixels) == 0:
        return write_icon_png(enlarge(pixels, size // len(pixels)))
    return write_rgba_png(resample(pixels, size))


def write_svg(pixels):
    """The map as one path of unit squares per colour, each row's runs of a colour joined into one
    rectangle; crisp edges keep it a pixel picture at every size."""
    size = len(pixels)
    runs = {}
    for y, row in enumerate(pixels):
        x = 0
        while x < size:
            end = x
            while end < size and row[end] == row[x]:
                end += 1
            if row[x] is not None:
                runs.setdefault(row[x], []).append(f'M{x} {y}h{end - x}v1h-{end - x}z')
            x = end
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
             f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">']
    for index in sorted(runs):
        colour = '#%02x%02x%02x' % WINDOWS16[index]
        lines.append(f'<path fill="{colour}" d="{"".join(runs[index])}"/>')
    lines.append('</svg>')
    return ('\n'.join(lines) + '\n').encode('ascii')


# ---------------------------------------------------------------------------------------------------------
# Pixel font: glyphs are 7 rows above the baseline and 2 below; '#' is ink.

FONT_SOURCE = {
    'A': ".###. #...# #...# ##### #...# #...# #...#",
    'B': "####. #...# #...# ####. #...# #...# ####.",
    'C': ".###. #...# #.... #.... #.... #...# .###.",
    'D': "####. #...# #...# #...# #...# #...# ####.",
    'E': "##### #.... #.... ####. #.... #.... #####",
    'F': "##### #.... #.... ####. #.... #.... #....",
    'G': ".###. #...# #.... #.### #...# #...# .####",
    'H': "#...# #...# #...# ##### #...# #...# #...#",
    'I': "### .#. .#. .#. .#. .#. ###",
    'J': "..### ...#. ...#. ...#. #..#. #..#. .##..",
    'K': "#...# #..#. #.#.. ##... #.#.. #..#. #...#",
    'L': "#.... #.... #.... #.... #.... #.... #####",
    'M': "#...# ##.## #.#.# #.#.# #...# #...# #...#",
    'N': "#...# #...# ##..# #.#.# #..## #...# #...#",
    'O': ".###. #...# #...# #...# #...# #...# .###.",
    'P': "####. #...# #...# ####. #.... #.... #....",
    'Q': ".###. #...# #...# #...# #.#.# #..#. .##.#",
    'R': "####. #...# #...# ####. #.#.. #..#. #...#",
    'S': ".#### #.... #.... .###. ....# ....# ####.",
    'T': "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",
    'U': "#...# #...# #...# #...# #...# #...# .###.",
    'V': "#...# #...# #...# #...# #...# .#.#. ..#..",
    'W': "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.",
    'X': "#...# #...# .#.#. ..#.. .#.#. #...# #...#",
    'Y': "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..",
    'Z': "##### ....# ...#. ..#.. .#... #.... #####",
    'a': "..... ..... .###. ....# .#### #...# .####",
    'b': "#.... #.... ####. #...# #...# #...# ####.",
    'c': "..... ..... .###. #.... #.... #.... .###.",
    'd': "....# ....# .#### #...# #...# #...# .####",
    'e': "..... ..... .###. #...# ##### #.... .###.",
    'f': "..## .#.. #### .#.. .#.. .#.. .#..",
    'g': "..... ..... .#### #...# #...# #...# .#### ....# .###.",
    'h': "#.... #.... ####. #...# #...# #...# #...#",
    'i': "# . # # # # #",
    'j': "..# ... ..# ..# ..# ..# ..# #.# .#.",
    'k': "#... #... #..# #.#. ##.. #.#. #..#",
    'l': "#. #. #. #. #. #. .#",
    'm': "..... ..... ##.#. #.#.# #.#.# #.#.# #.#.#",
    'n': "..... ..... ####. #...# #...# #...# #...#",
    'o': "..... ..... .###. #...# #...# #...# .###.",
    'p': "..... ..... ####. #...# #...# #...# ####. #.... #....",
    'q': "..... ..... .#### #...# #...# #...# .#### ....# ....#",
    'r': "..... ..... #.##. ##..# #.... #.... #....",
    's': "..... ..... .#### #.... .###. ....# ####.",
    't': ".#.. .#.. #### .#.. .#.. .#.. ..##",
    'u': "..... ..... #...# #...# #...# #...# .####",
    'v': "..... ..... #...# #...# #...# .#.#. ..#..",
    'w': "..... ..... #...# #...# #.#.# #.#.# .#.#.",
    'x': "..... ..... #...# .#.#. ..#.. .#.#. #...#",
    'y': "..... ..... #...# #...# #...# #...# .#### ....# .###.",
    'z': "..... ..... ##### ...#. ..#.. .#... #####",
    ' ': "... ... ... ... ... ... ...",
    '!': "# # # # # . #",
    '.': ". . . . . . #",
    '-': ".... .... .... #### .... .... ....",
    '>': "#... .#.. ..#. ...# ..#. .#.. #...",
}


def build_font():
    font = {}
    for char, source in FONT_SOURCE.items():
        rows = source.split()
        assert len({len(r) for r in rows}) == 1 and len(rows) in (7, 9), f'bad glyph {char!r}'
        rows += ['.' * len(rows[0])] * (9 - len(rows))
        font[char] = rows
    return font


FONT = build_font()


def text_pixels(text, scale, spacing=1):
    """The ink cells of a line of text as (x, y) pixel squares, and the line's width in pixels."""
    cells = []
    pen = 0
    for char in text:
        rows = FONT[char]
        for gy, row in enumerate(rows):
            for gx, ink in enumerate(row):
                if ink == '#':
                    cells.append((pen + gx * scale, gy * scale))
        pen += (len(rows[0]) + spacing) * scale
    return cells, pen - spacing * scale


# ---------------------------------------------------------------------------------------------------------
# Banner: a small true-colour canvas with anti-aliased shapes, reduced to 256 colours at the end.

WIDTH, HEIGHT = 250, 150


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


class Canvas:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.pixels = [[colour] * width for _ in range(height)]

    def blend(self, x, y, colour, alpha):
        if 0 <= x < self.width and 0 <= y < self.height and alpha > 0:
            if alpha >= 1:
                self.pixels[y][x] = colour
            else:
                self.pixels[y][x] = mix(self.pixels[y][x], colour, alpha)

    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.blend(x, y, colour, alpha)

    def shade(self, box, shader, samples=4):
        """Runs shader(x, y) -> (colour, alpha) or None over sub-pixel samples inside box."""
        x0, y0, x1, y1 = (int(math.floor(v)) for v in box)
        step = 1.0 / samples
        for y in range(max(0, y0), min(self.height, y1 + 1)):
            for x in range(max(0, x0), min(self.width, x1 + 1)):
                total = [0.0, 0.0, 0.0]
                weight = 0.0
                for sy in range(samples):
                    for sx in range(samples):
                        hit = shader(x + (sx + 0.5) * step, y + (sy + 0.5) * step)
                        if hit is not None:
                            colour, alpha = hit
                            for i in range(3):
                                total[i] += colour[i] * alpha
                            weight += alpha
                if weight > 0:
                    colour = tuple(c / weight for c in total)
                    self.blend(x, y, colour, weight / (samples * samples))

    def segment(self, p0, p1, width, colour, alpha=1.0):
        """A line with round ends, its edge anti-aliased from the distance to the centre line."""
        (ax, ay), (bx, by) = p0, p1
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1e-9
        half = width / 2.0
        for y in range(int(min(ay, by) - half - 2), int(max(ay, by) + half + 3)):
            for x in range(int(min(ax, bx) - half - 2), int(max(ax, bx) + half + 3)):
                px, py = x + 0.5, y + 0.5
                t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
                dist = math.hypot(px - (ax + t * dx), py - (ay + t * dy))
                cover = max(0.0, min(1.0, half + 0.5 - dist))
                self.blend(x, y, colour, cover * alpha)

    def disc(self, cx, cy, radius, colour, alpha=1.0):
        self.segment((cx, cy), (cx, cy), radius * 2, colour, alpha)

    def text(self, text, x, y, scale, colour, spacing=1):
        cells, _ = text_pixels(text, scale, spacing)
        for cx, cy in cells:
            self.rect(x + cx, y + cy, x + cx + scale, y + cy + scale, colour)


def rotated(cx, cy, angle):
    """Maps canvas points to the local frame of a shape turned by angle (radians) about (cx, cy)."""
    c, s = math.cos(angle), math.sin(angle)

    def to_local(x, y):
        dx, dy = x - cx, y - cy
        return dx * c + dy * s, -dx * s + dy * c
    return to_local


def to_canvas(cx, cy, angle, u, v):
    c, s = math.cos(angle), math.sin(angle)
    return cx + u * c - v * s, cy + u * s + v * c


def rounded_inside(u, v, half_w, half_h, radius):
    qx = abs(u) - (half_w - radius)
    qy = abs(v) - (half_h - radius)
    if qx <= 0 or qy <= 0:
        return abs(u) <= half_w and abs(v) <= half_h
    return qx * qx + qy * qy <= radius * radius


def draw_background(canvas):
    top, bottom = hex_colour('fff4d2'), hex_colour('bfe6a2')
    for y in range(canvas.height):
        t = y / (canvas.height - 1)
        row = mix(top, bottom, t * t * (3 - 2 * t))
        for x in range(canvas.width):
            canvas.pixels[y][x] = row
    # Soft rays from the upper right give the flat gradient some life.
    for y in range(canvas.height):
        for x in range(canvas.width):
            angle = math.atan2(y + 40, x - 260)
            if int(angle * 18 / math.pi) % 2 == 0:
                canvas.blend(x, y, (255, 255, 255), 0.16)
    # A meadow of two rolling hills along the bottom.
    for x in range(canvas.width):
        back = 128 + 6 * math.sin(x / 23.0 + 1.0)
        front = 136 + 5 * math.sin(x / 31.0 + 3.5)
        for y in range(int(back) - 1, canvas.height):
            cover = max(0.0, min(1.0, y + 1 - back))
            canvas.blend(x, y, hex_colour('93cf6e'), cover)
        for y in range(int(front) - 1, canvas.height):
            cover = max(0.0, min(1.0, y + 1 - front))
            canvas.blend(x, y, hex_colour('6fb54d'), cover)


def draw_memo_pad(canvas):
    cx, cy, angle = 54.0, 96.0, math.radians(-7)
    half_w, half_h = 34.0, 42.0
    paper, band, band_light = hex_colour('fffdf2'), hex_colour('4f9e3f'), hex_colour('7cc463')
    rule, margin = hex_colour('a9cbe8'), hex_colour('ee9a9a')
    ink, edge = hex_colour('35508f'), hex_colour('4a5a44')
    scribbles = [(0.0, 0.78), (1.0, 0.55), (2.0, 0.68), (3.0, 0.40)]

    shadow = rotated(cx + 3, cy + 4, angle)

    def pad_shadow(x, y):
        return ((40, 70, 30), 0.28) if rounded_inside(*shadow(x, y), half_w, half_h, 4) else None

    canvas.shade((cx - 50, cy - 55, cx + 54, cy + 58), pad_shadow, samples=3)

    local = rotated(cx, cy, angle)

    def pad(x, y):
        u, v = local(x, y)
        if not rounded_inside(u, v, half_w, half_h, 4):
            return None
        if not rounded_inside(u, v, half_w - 1.2, half_h - 1.2, 3):
            return edge, 1.0
        top = v + half_h
        if top < 14:
            return (band_light if top < 4 else band), 1.0
        if top < 15.2:
            return edge, 1.0
        left = u + half_w
        for line, length in scribbles:
            base = 27 + line * 10
            if 16 <= left <= 16 + length * (2 * half_w - 22):
                wave = base - 3.2 + 1.4 * math.sin(left * 0.75 + line)
                if abs(top - wave) < 0.75:
                    return ink, 1.0
        if 12.5 <= left <= 13.7:
            return margin, 1.0
        if top > 20 and (top - 20) % 10 < 1.0:
            return rule, 1.0
        return paper, 1.0

    canvas.shade((cx - 46, cy - 50, cx + 46, cy + 50), pad)
    # Rings of the binding over the band.
    for i in range(5):
        u = -half_w + 10 + i * 12
        hx, hy = to_canvas(cx, cy, angle, u, -half_h + 7)
        tx, ty = to_canvas(cx, cy, angle, u, -half_h - 5)
        canvas.disc(hx, hy, 2.2, hex_colour('2f5f27'))
        canvas.segment((hx, hy), (tx, ty), 2.4, hex_colour('8f9a98'))
        canvas.segment((hx - 0.5, hy), (tx - 0.5, ty), 0.9, hex_colour('e9eeee'))


def draw_fennel(canvas):
    stem, frond, frond_dark = hex_colour('3a8a2c'), hex_colour('4fae36'), hex_colour('2f7a25')
    flower, flower_dark = hex_colour('ffd83d'), hex_colour('d99a12')

    def curve(t):
        # A gentle arc from the foot of the sprig up to its flower head.
        return 108 - 16 * t + 7 * math.sin(t * math.pi), 147 - 86 * t

    points = [curve(i / 30.0) for i in range(31)]
    # Side stems carry the thread-like leaves, alternating left and right of the main stem.
    for n, i in enumerate(range(5, 25, 3)):
        bx, by = points[i]
        side = 1 if n % 2 == 0 else -1
        length = 22 - n * 1.6
        ex, ey = bx + side * length, by - length * 0.75
        canvas.segment((bx, by), (ex, ey), 1.1, stem)
        for k in range(1, 7):
            t = k / 6.5
            sx, sy = bx + (ex - bx) * t, by + (ey - by) * t
            leaf = 8.0 - k * 0.8
            colour = frond_dark if k % 2 else frond
            canvas.segment((sx, sy), (sx + side * leaf * 0.15, sy - leaf), 0.95, colour)
            canvas.segment((sx, sy), (sx + side * leaf, sy + leaf * 0.1), 0.95, colour)
        canvas.segment((ex, ey), (ex + side * 3, ey - 4), 0.95, frond)
    for a, b in zip(points, points[1:]):
        canvas.segment(a, b, 2.0, stem)
    # The umbel: rays fanning upwards, each ending in a cluster of tiny yellow flowers.
    hx, hy = points[-1]
    for k in range(9):
        a = math.radians(-165 + k * 18.75)
        rx, ry = hx + 12 * math.cos(a), hy + 8 * math.sin(a) - 3
        canvas.segment((hx, hy), (rx, ry), 0.9, stem)
        for ox, oy in ((-1.6, 0.4), (1.6, 0.4), (0.0, -1.2)):
            canvas.disc(rx + ox, ry + oy, 1.5, flower_dark)
        for ox, oy in ((-1.6, 0.4), (1.6, 0.4), (0.0, -1.2)):
            canvas.disc(rx + ox - 0.3, ry + oy - 0.3, 0.9, flower)


def draw_title(canvas):
    title = 'fennelpad'
    scale = 4
    cells, width = text_pixels(title, scale)
    x0, y0 = (WIDTH - width) // 2, 8
    outline, shadow = hex_colour('ffffff'), hex_colour('6b8f4e')
    top, bottom = hex_colour('4eab35'), hex_colour('1f6a1f')
    for cx, cy in cells:
        canvas.rect(x0 + cx + 3, y0 + cy + 3, x0 + cx + scale + 3, y0 + cy + scale + 3, shadow, 0.55)
    for cx, cy in cells:
        canvas.rect(x0 + cx - 2, y0 + cy - 2, x0 + cx + scale + 2, y0 + cy + scale + 2, outline)
    for cx, cy in cells:
        for dy in range(scale):
            t = (cy + dy) / (9.0 * scale)
            canvas.rect(x0 + cx, y0 + cy + dy, x0 + cx + scale, y0 + cy + dy + 1, mix(top, bottom, t))


def rounded_box(canvas, left, top, right, bottom, radius, paint):
    """Fills an anti-aliased rounded rectangle; paint(x, y) gives the colour and alpha inside it."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    half_w, half_h = (right - left) / 2, (bottom - top) / 2

    def shader(x, y):
        return paint(x, y) if rounded_inside(x - cx, y - cy, half_w, half_h, radius) else None

    canvas.shade((left - 1, top - 1, right + 1, bottom + 1), shader)


def draw_caption(canvas):
    # "HOME PAGE" on a ribbon, then a line that invites the click.
    left, right, top = 124, 242, 60
    ribbon, ribbon_dark = hex_colour('e8632b'), hex_colour('b8461b')
    rounded_box(canvas, left, top, right, top + 22, 5, lambda x, y: (ribbon, 1.0))
    canvas.rect(left + 4, top + 21, right - 4, top + 22, ribbon_dark)
    _, width = text_pixels('HOME PAGE', 2)
    tx = (left + right - width) // 2
    canvas.text('HOME PAGE', tx + 1, top + 5, 2, ribbon_dark)
    canvas.text('HOME PAGE', tx, top + 4, 2, (255, 255, 255))
    for line, y in (('a free little', 94), ('memo pad', 106)):
        _, width = text_pixels(line, 1)
        canvas.text(line, (left + right - width) // 2, y, 1, hex_colour('2d5a26'))
    # A click-me button with a soft shadow and a top-to-bottom sheen.
    left, right, top, bottom = 146, 220, 120, 137
    light, dark = hex_colour('ffe27a'), hex_colour('f5b82e')
    rounded_box(canvas, left + 1.5, top + 1.5, right + 1.5, bottom + 1.5, 6,
                lambda x, y: ((30, 70, 30), 0.35))
    rounded_box(canvas, left, top, right, bottom, 6,
                lambda x, y: (mix(light, dark, max(0.0, min(1.0, (y - top) / (bottom - top)))), 1.0))
    _, width = text_pixels('CLICK >', 1)
    canvas.text('CLICK >', (left + right - width) // 2, top + 6, 1, hex_colour('6a3d05'))


def draw_banner():
    canvas = Canvas(WIDTH, HEIGHT, (255, 255, 255))
    draw_background(canvas)
    draw_memo_pad(canvas)
    draw_fennel(canvas)
    draw_title(canvas)
    draw_caption(canvas)
    border = hex_colour('5f9a45')
    canvas.rect(0, 0, WIDTH, 1, border)
    canvas.rect(0, HEIGHT - 1, WIDTH, HEIGHT, border)
    canvas.rect(0, 0, 1, HEIGHT, border)
    canvas.rect(WIDTH - 1, 0, WIDTH, HEIGHT, border)
    return [[tuple(int(round(c)) for c in pixel) for pixel in row] for row in canvas.pixels]


def median_cut(counts, size):
    """Reduces a colour histogram to at most size colours; ties are broken by the colours themselves."""
    boxes = [sorted(counts)]

    def spread(box):
        return max(max(c[i] for c in box) - min(c[i] for c in box) for i in range(3))

    while len(boxes) < size:
        splittable = [b for b in boxes if len(b) > 1]
        if not splittable:
            break
        box = max(splittable, key=lambda b: (spread(b) * math.log2(1 + sum(counts[c] for c in b)), b[0]))
        channel = max(range(3), key=lambda i: (max(c[i] for c in box) - min(c[i] for c in box), -i))
        box.sort(key=lambda c: (c[channel], c))
        total = sum(counts[c] for c in box)
        running, cut = 0, 1
        for i, c in enumerate(box[:-1]):
            running += counts[c]
            cut = i + 1
            if running * 2 >= total:
                break
        boxes.remove(box)
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        weight = sum(counts[c] for c in box)
        palette.append(tuple(int(round(sum(c[i] * counts[c] for c in box) / weight)) for i in range(3)))
    return sorted(set(palette))


def quantise(pixels):
    counts = {}
    for row in pixels:
        for pixel in row:
            counts[pixel] = counts.get(pixel, 0) + 1
    palette = sorted(counts) if len(counts) <= 256 else median_cut(counts, 256)
    nearest = {}
    for colour in counts:
        nearest[colour] = min(range(len(palette)),
                              key=lambda i: (sum((a - b) ** 2 for a, b in zip(colour, palette[i])), i))
    indices = [[nearest[pixel] for pixel in row] for row in pixels]
    palette += [(0, 0, 0)] * (256 - len(palette))
    return palette, indices


# ---------------------------------------------------------------------------------------------------------
# GIF with a variable-width LZW encoder, and the decoder that checks it.

def lzw_encode(data, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out = bytearray()
    acc = nbits = 0

    def emit(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    width = min_size + 1
    table = {}
    next_code = end + 1
    emit(clear, width)
    prefix = None
    for value in data:
        if prefix is None:
            prefix = value
            continue
        key = (prefix, value)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, width)
        # The decoder adds an entry one code later than we do, and widens its codes when its
        # next free code reaches the current width's limit.
        if next_code < 4096:
            if next_code == (1 << width) and width < 12:
                width += 1
            table[key] = next_code
            next_code += 1
        else:
            emit(clear, width)
            width = min_size + 1
            table = {}
            next_code = end + 1
        prefix = value
    if prefix is not None:
        emit(prefix, width)
        if next_code == (1 << width) and width < 12:
            width += 1
    emit(end, width)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def lzw_decode(stream, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    pos = 0
    width = min_size + 1
    table = []
    previous = None
    out = bytearray()

    def reset():
        return [bytes([i]) for i in range(clear)] + [b'', b'']

    table = reset()
    while True:
        if pos + width > len(stream) * 8:
            raise ValueError('LZW stream ends without an end code')
        code = (int.from_bytes(stream[pos // 8:pos // 8 + 3], 'little') >> (pos % 8)) & ((1 << width) - 1)
        pos += width
        if code == clear:
            table = reset()
            width = min_size + 1
            previous = None
            continue
        if code == end:
            return bytes(out)
        if previous is None:
            if code >= clear:
                raise ValueError('LZW stream starts with a non-literal code')
            entry = table[code]
        else:
            if code < len(table):
                entry = table[code]
            elif code == len(table):
                entry = previous + previous[:1]
            else:
                raise ValueError('LZW code out of range')
            if len(table) < 4096:
                table.append(previous + entry[:1])
            if len(table) == (1 << width) and width < 12:
                width += 1
        out += entry
        previous = entry


def sub_blocks(data):
    out = bytearray()
    for pos in range(0, len(data), 255):
        block = data[pos:pos + 255]
        out.append(len(block))
        out += block
    out.append(0)
    return bytes(out)


def write_gif(palette, indices):
    height, width = len(indices), len(indices[0])
    flat = bytes(i for row in indices for i in row)
    stream = lzw_encode(flat, 8)
    if lzw_decode(stream, 8) != flat:
        raise AssertionError('the LZW encoder does not round-trip')
    screen = struct.pack('<6sHHBBB', b'GIF89a', width, height, 0xF7, 0, 0)
    table = b''.join(bytes(rgb) for rgb in palette)
    image = struct.pack('<BHHHHB', 0x2C, 0, 0, width, height, 0)
    return screen + table + image + bytes([8]) + sub_blocks(stream) + b'\x3b'


def write_large_ico(designs):
    """The program file's icon: the two 16-colour maps as they are (the window and the tray load them), then
    the drawn sizes, 32-bit bitmaps up to 64 pixels and 256 as a PNG (32-bit RGBA, the one form of PNG that
    Windows reads inside an ICO)."""
    icon16, icon32 = designs
    entries = [(16, 16, 4, ico_image(icon16)), (32, 16, 4, ico_image(icon32))]
    for size in ICO_DRAWN_SIZES:
        rows = draw_icon(size)
        image = write_rgba_png(rows, compress=True) if size == 256 else ico_bitmap32(rows)
        entries.append((size, 0, 32, image))
    return write_ico_entries(entries)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--out', default=os.path.dirname(os.path.abspath(__file__)),
                        help='folder for the generated files')
    args = parser.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)

    icon32 = parse_icon(ICON32, SPRIG32)
    icon16 = parse_icon(ICON16, SPRIG16)
    palette, indices = quantise(draw_banner())
    files = {
        'fennelpad.ico': write_ico([icon32, icon16]),
        'banner.gif': write_gif(palette, indices),
        'fennelpad.svg': write_svg(icon32),
    }
    for size in PNG_SIZES:
        files[f'fennelpad-{size}.png'] = theme_png([icon16, icon32], size)
    files['fennelpad-large.ico'] = write_large_ico([icon16, icon32])
    for name, data in files.items():
        with open(os.path.join(args.out, name), 'wb') as f:
            f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
