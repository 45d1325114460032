"""Reads the icon files that resources/draw.py writes, as rows of (red, green, blue, alpha) pixels, so that
the tests can compare them as pictures. A fully transparent pixel reads as (0, 0, 0, 0) whatever its colour."""

import re
import struct
import xml.etree.ElementTree as ElementTree
import zlib

CLEAR = (0, 0, 0, 0)


def png_header_size(data):
    """Width and height from a PNG's first 33 bytes (signature and IHDR)."""
    if data[:8] != b'\x89PNG\r\n\x1a\n' or data[12:16] != b'IHDR':
        raise ValueError('not a PNG file')
    return struct.unpack('>II', data[16:24])


def chunks(data):
    pos = 8
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])[0]:
            raise ValueError(f'bad CRC in chunk {kind!r}')
        yield kind, body
        pos += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, stride, height, unit):
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - unit] if i >= unit else 0
            b, c = previous[i], previous[i - unit] if i >= unit else 0
            line[i] = (line[i] + (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) & 0xFF
        rows.append(line)
        previous = line
    return rows


def read_png(path):
    """An 8-bit indexed or RGBA PNG without interlacing."""
    with open(path, 'rb') as f:
        data = f.read()
    width, height = png_header_size(data)
    depth, colour_type, _, _, interlace = data[24:29]
    if depth != 8 or colour_type not in (3, 6) or interlace:
        raise ValueError(f'{path}: depth {depth}, colour type {colour_type}, interlace {interlace}')
    palette, alpha, idat = [], b'', b''
    for kind, body in chunks(data):
        if kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'tRNS':
            alpha = body
        elif kind == b'IDAT':
            idat += body
    unit = 1 if colour_type == 3 else 4
    rows = unfilter(zlib.decompress(idat), width * unit, height, unit)
    image = []
    for line in rows:
        if colour_type == 3:
            pixels = [palette[i] + ((alpha[i] if i < len(alpha) else 255),) for i in line]
        else:
            pixels = [tuple(line[i:i + 4]) for i in range(0, len(line), 4)]
        image.append([CLEAR if p[3] == 0 else p for p in pixels])
    return image


def read_svg(path):
    """A pixel picture drawn as rectangles of whole units, the form draw.py writes: paths of
    'M x y h w v1 h-w z' squares, each with a plain fill colour."""
    root = ElementTree.parse(path).getroot()
    namespace = '{http://www.w3.org/2000/svg}'
    if root.tag != namespace + 'svg':
        raise ValueError(f'{path}: not an SVG document')
    size = int(root.get('width'))
    if root.get('height') != str(size) or root.get('viewBox') != f'0 0 {size} {size}':
        raise ValueError(f'{path}: not a square of {size} units')
    image = [[CLEAR] * size for _ in range(size)]
    square = re.compile(r'M(\d+) (\d+)h(\d+)v1h-(\d+)z')
    for element in root:
        if element.tag != namespace + 'path':
            raise ValueError(f'{path}: unexpected element {element.tag}')
        fill = element.get('fill')
        if not re.fullmatch(r'#[0-9a-f]{6}', fill or ''):
            raise ValueError(f'{path}: fill {fill!r}')
        colour = tuple(int(fill[i:i + 2], 16) for i in (1, 3, 5)) + (255,)
        d = element.get('d')
        runs = list(square.finditer(d))
        if ''.join(m.group(0) for m in runs) != d:
            raise ValueError(f'{path}: path data is not whole-unit rectangles')
        for m in runs:
            x, y, width, back = (int(v) for v in m.groups())
            if width != back or x + width > size or y >= size:
                raise ValueError(f'{path}: rectangle {m.group(0)} does not fit')
            for column in range(x, x + width):
                if image[y][column] != CLEAR:
                    raise ValueError(f'{path}: pixel {column},{y} is painted twice')
                image[y][column] = colour
    return image


def size_of(image):
    return len(image) if all(len(row) == len(image) for row in image) else None


def enlarge(image, factor):
    return [[pixel for pixel in row for _ in range(factor)] for row in image for _ in range(factor)]


def mean(image, channel):
    """The average of a channel over the picture; colours count by their coverage (alpha)."""
    pixels = [p for row in image for p in row]
    if channel == 3:
        return sum(p[3] for p in pixels) / len(pixels)
    return sum(p[channel] * p[3] / 255 for p in pixels) / len(pixels)
