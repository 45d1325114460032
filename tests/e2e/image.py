"""A small RGB image type: enough to read screenshots, cut regions out of them and compare them.

Screenshots arrive as binary PPM from ImageMagick's import; PNG files are written here with zlib so that the
harness needs nothing beyond the standard library and the X tools.
"""

import struct
import zlib


class Image:
    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise ValueError(f"{width}x{height} image needs {width * height * 3} bytes, got {len(rgb)}")
        self.width = width
        self.height = height
        self.rgb = bytes(rgb)

    @staticmethod
    def from_ppm(data):
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
        if magic != b"P6" or maxval != 255:
            raise ValueError(f"expected an 8-bit binary PPM, got {magic!r} with maximum {maxval}")
        pos += 1  # the single whitespace byte after the header
        return Image(width, height, data[pos:pos + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, width, height):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        if x1 <= x0 or y1 <= y0:
            raise ValueError(f"region {width}x{height}+{x}+{y} lies outside the"
                             f" {self.width}x{self.height} image")
        rows = []
        for row in range(y0, y1):
            start = (row * self.width + x0) * 3
            rows.append(self.rgb[start:start + (x1 - x0) * 3])
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def scaled(self, factor):
        """Nearest-neighbour enlargement by a whole factor."""
        rows = []
        for row in range(self.height):
            line = self.rgb[row * self.width * 3:(row + 1) * self.width * 3]
            wide = b"".join(line[i:i + 3] * factor for i in range(0, len(line), 3))
            rows.extend([wide] * factor)
        return Image(self.width * factor, self.height * factor, b"".join(rows))

    def luminances(self):
        rgb = self.rgb
        return [(299 * rgb[i] + 587 * rgb[i + 1] + 114 * rgb[i + 2]) // 1000 for i in range(0, len(rgb), 3)]

    def column_luminances(self, x):
        return self.crop(x, 0, 1, self.height).luminances()

    def count_darker_than(self, level):
        return sum(1 for value in self.luminances() if value < level)

    def is_uniform(self):
        first = self.rgb[:3]
        return self.rgb == first * (self.width * self.height)

    def differing_pixels(self, other, tolerance=24):
        """Number of pixels whose channels differ by more than `tolerance` between two equal-sized images."""
        if (self.width, self.height) != (other.width, other.height):
            raise ValueError(f"cannot compare {self.width}x{self.height} with {other.width}x{other.height}")
        a, b = self.rgb, other.rgb
        count = 0
        for i in range(0, len(a), 3):
            if (abs(a[i] - b[i]) > tolerance or abs(a[i + 1] - b[i + 1]) > tolerance
                    or abs(a[i + 2] - b[i + 2]) > tolerance):
                count += 1
        return count

    def png(self):
        raw = b"".join(b"\x00" + self.rgb[row * self.width * 3:(row + 1) * self.width * 3]
                       for row in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6))
                + chunk(b"IEND", b""))

    def save_png(self, path):
        with open(path, "wb") as out:
            out.write(self.png())
