#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fennelpad::resources {
namespace {

using Data = std::vector<unsigned char>;

Data toData(Bytes bytes) { return bytes.data == nullptr ? Data{} : Data(bytes.data, bytes.data + bytes.size); }

unsigned byteAt(const Data& data, std::size_t at) {
    if (at >= data.size()) {
        throw std::runtime_error("read past the end at " + std::to_string(at));
    }
    return data[at];
}

unsigned le16(const Data& data, std::size_t at) { return byteAt(data, at) | byteAt(data, at + 1) << 8; }

std::uint32_t le32(const Data& data, std::size_t at) {
    return le16(data, at) | static_cast<std::uint32_t>(le16(data, at + 2)) << 16;
}

std::uint32_t be32(const Data& data, std::size_t at) {
    return static_cast<std::uint32_t>(byteAt(data, at)) << 24 | byteAt(data, at + 1) << 16 | byteAt(data, at + 2) << 8 |
           byteAt(data, at + 3);
}

// GIF ------------------------------------------------------------------------------------------------------

// A reader for GIF's variable-width codes: the decoder the banner has to satisfy.
Data lzwDecode(const Data& stream, unsigned minCodeSize) {
    const unsigned clear = 1u << minCodeSize;
    const unsigned end = clear + 1;
    std::vector<Data> table;
    auto reset = [&] {
        table.assign(clear + 2, Data{});
        for (unsigned i = 0; i < clear; ++i) {
            table[i] = Data{static_cast<unsigned char>(i)};
        }
    };
    reset();
    unsigned width = minCodeSize + 1;
    std::size_t bit = 0;
    Data previous;
    bool havePrevious = false;
    Data out;
    for (;;) {
        if (bit + width > stream.size() * 8) {
            throw std::runtime_error("LZW data ends without an end code");
        }
        unsigned code = 0;
        for (unsigned i = 0; i < width; ++i, ++bit) {
            code |= ((stream[bit / 8] >> (bit % 8)) & 1u) << i;
        }
        if (code == clear) {
            reset();
            width = minCodeSize + 1;
            havePrevious = false;
            continue;
        }
        if (code == end) {
            return out;
        }
        Data entry;
        if (!havePrevious) {
            if (code >= clear) {
                throw std::runtime_error("LZW data starts with a code that is not a literal");
            }
            entry = table[code];
        } else {
            if (code < table.size()) {
                entry = table[code];
            } else if (code == table.size()) {
                entry = previous;
                entry.push_back(previous.front());
            } else {
                throw std::runtime_error("LZW code " + std::to_string(code) + " is not in the table");
            }
            if (table.size() < 4096) {
                Data added = previous;
                added.push_back(entry.front());
                table.push_back(added);
            }
            if (table.size() == (1u << width) && width < 12) {
                ++width;
            }
        }
        out.insert(out.end(), entry.begin(), entry.end());
        previous = entry;
        havePrevious = true;
    }
}

struct GifImage {
    unsigned left = 0, top = 0, width = 0, height = 0;
    unsigned packed = 0;
    unsigned minCodeSize = 0;
    Data lzw;
};

struct Gif {
    std::string signature;
    unsigned width = 0, height = 0;
    unsigned packed = 0;
    std::vector<GifImage> images;
    int graphicControls = 0;
    int transparentControls = 0;
    std::size_t trailerAt = 0;
};

std::size_t readSubBlocks(const Data& data, std::size_t at, Data* into) {
    for (;;) {
        const unsigned length = byteAt(data, at++);
        if (length == 0) {
            return at;
        }
        if (at + length > data.size()) {
            throw std::runtime_error("a data sub-block runs past the end");
        }
        if (into != nullptr) {
            into->insert(into->end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                         data.begin() + static_cast<std::ptrdiff_t>(at + length));
        }
        at += length;
    }
}

Gif parseGif(const Data& data) {
    Gif gif;
    if (data.size() < 13) {
        throw std::runtime_error("too short for a GIF header");
    }
    gif.signature.assign(data.begin(), data.begin() + 6);
    gif.width = le16(data, 6);
    gif.height = le16(data, 8);
    gif.packed = byteAt(data, 10);
    std::size_t at = 13;
    if (gif.packed & 0x80) {
        at += 3u << ((gif.packed & 7) + 1);
    }
    for (;;) {
        const unsigned introducer = byteAt(data, at);
        if (introducer == 0x3B) {
            gif.trailerAt = at;
            return gif;
        }
        if (introducer == 0x21) {
            const unsigned label = byteAt(data, at + 1);
            if (label == 0xF9) {
                ++gif.graphicControls;
                if (byteAt(data, at + 3) & 1) {
                    ++gif.transparentControls;
                }
            }
            at = readSubBlocks(data, at + 2, nullptr);
        } else if (introducer == 0x2C) {
            GifImage image;
            image.left = le16(data, at + 1);
            image.top = le16(data, at + 3);
            image.width = le16(data, at + 5);
            image.height = le16(data, at + 7);
            image.packed = byteAt(data, at + 9);
            at += 10;
            if (image.packed & 0x80) {
                at += 3u << ((image.packed & 7) + 1);
            }
            image.minCodeSize = byteAt(data, at++);
            at = readSubBlocks(data, at, &image.lzw);
            gif.images.push_back(image);
        } else {
            throw std::runtime_error("unknown GIF block " + std::to_string(introducer));
        }
    }
}

TEST(LzwDecoder, DecodesAKnownStreamWithWidthChanges) {
    // A 10 × 10 picture of three colours with a minimum code size of 2: its codes grow from 3 to 5 bits.
    const Data stream{0x8C, 0x2D, 0x99, 0x87, 0x2A, 0x1C, 0xDC, 0x33, 0xA0, 0x02, 0x75,
                      0xEC, 0x95, 0xFA, 0xA8, 0xDE, 0x60, 0x8C, 0x04, 0x91, 0x4C, 0x01};
    const std::vector<std::string> rows{"1111122222", "1111122222", "1111122222", "1110000222", "1110000222",
                                        "2220000111", "2220000111", "2222211111", "2222211111", "2222211111"};
    Data expected;
    for (const auto& row : rows) {
        for (char c : row) {
            expected.push_back(static_cast<unsigned char>(c - '0'));
        }
    }
    EXPECT_EQ(lzwDecode(stream, 2), expected);
    EXPECT_THROW(lzwDecode(Data(stream.begin(), stream.end() - 3), 2), std::runtime_error);
}

TEST(Banner, IsOneOpaqueGif89aFrameOf250By150With256Colours) {
    const Data data = toData(bannerGif());
    const Gif gif = parseGif(data);

    EXPECT_EQ(gif.signature, "GIF89a");
    EXPECT_EQ(gif.width, 250u);
    EXPECT_EQ(gif.height, 150u);
    EXPECT_TRUE(gif.packed & 0x80) << "no global colour table";
    EXPECT_EQ(2u << (gif.packed & 7), 256u) << "global colour table size";
    EXPECT_EQ(gif.transparentControls, 0);
    EXPECT_EQ(gif.trailerAt + 1, data.size()) << "bytes after the trailer";
    EXPECT_LT(data.size(), 16u * 1024u);

    ASSERT_EQ(gif.images.size(), 1u);
    const GifImage& image = gif.images.front();
    EXPECT_EQ(image.left, 0u);
    EXPECT_EQ(image.top, 0u);
    EXPECT_EQ(image.width, 250u);
    EXPECT_EQ(image.height, 150u);
    EXPECT_FALSE(image.packed & 0x80) << "the frame brings its own colour table";
    EXPECT_FALSE(image.packed & 0x40) << "the frame is interlaced";
    EXPECT_EQ(image.minCodeSize, 8u);
}

TEST(Banner, DecodesToAFullPicture) {
    const GifImage image = parseGif(toData(bannerGif())).images.at(0);
    const Data indices = lzwDecode(image.lzw, image.minCodeSize);

    ASSERT_EQ(indices.size(), 250u * 150u);
    // A drawn picture, not a blank or a handful of flat fields.
    const std::set<unsigned char> used(indices.begin(), indices.end());
    EXPECT_GT(used.size(), 100u);
}

// Icon -----------------------------------------------------------------------------------------------------

TEST(WindowIcon, IcoHolds32And16PixelImagesOf16Colours) {
    const Data data = toData(windowIconIco());
    ASSERT_GE(data.size(), 6u);
    EXPECT_EQ(le16(data, 0), 0u);
    EXPECT_EQ(le16(data, 2), 1u) << "not an icon";
    ASSERT_EQ(le16(data, 4), 2u);

    const unsigned sizes[] = {32, 16};
    std::size_t expectedOffset = 6 + 2 * 16;
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const std::size_t entry = 6 + 16 * i;
        const unsigned size = sizes[i];
        EXPECT_EQ(byteAt(data, entry), size);
        EXPECT_EQ(byteAt(data, entry + 1), size);
        EXPECT_EQ(byteAt(data, entry + 2), 16u) << "colour count";
        EXPECT_EQ(le16(data, entry + 4), 1u) << "planes";
        EXPECT_EQ(le16(data, entry + 6), 4u) << "bits per pixel";
        const std::uint32_t length = le32(data, entry + 8);
        const std::uint32_t offset = le32(data, entry + 12);
        EXPECT_EQ(offset, expectedOffset);
        ASSERT_LE(std::size_t{offset} + length, data.size());
        expectedOffset = offset + length;

        // The bitmap header: twice the height for the colour bits and the mask below them.
        EXPECT_EQ(le32(data, offset), 40u);
        EXPECT_EQ(le32(data, offset + 4), size);
        EXPECT_EQ(le32(data, offset + 8), size * 2);
        EXPECT_EQ(le16(data, offset + 14), 4u);
        EXPECT_EQ(le32(data, offset + 16), 0u) << "compressed bitmap";
        const std::size_t colourRow = (size * 4 + 31) / 32 * 4;
        const std::size_t maskRow = (size + 31) / 32 * 4;
        ASSERT_EQ(length, 40 + 16 * 4 + size * (colourRow + maskRow));

        // The mask leaves the corners see-through and the middle of the pad solid.
        const std::size_t mask = offset + 40 + 16 * 4 + size * colourRow;
        auto transparent = [&](unsigned x, unsigned y) {
            const std::size_t row = mask + (size - 1 - y) * maskRow;
            return (byteAt(data, row + x / 8) >> (7 - x % 8) & 1) != 0;
        };
        EXPECT_TRUE(transparent(0, 0));
        EXPECT_TRUE(transparent(size - 1, 0));
        EXPECT_FALSE(transparent(size / 3, size / 2));
    }
    EXPECT_EQ(expectedOffset, data.size()) << "bytes after the last image";
}

std::uint32_t crc32(const Data& data, std::size_t from, std::size_t to) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < to; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

struct PngCase {
    const char* name;
    Bytes (*bytes)();
    unsigned size;
};

void PrintTo(const PngCase& c, std::ostream* out) { *out << c.name; }

class WindowIconPng : public testing::TestWithParam<PngCase> {};

TEST_P(WindowIconPng, HasItsSizeInTheHeaderAndSoundChunks) {
    const Data data = toData(GetParam().bytes());
    const Data signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(data.size(), signature.size());
    ASSERT_EQ(Data(data.begin(), data.begin() + 8), signature);

    std::vector<std::string> kinds;
    std::size_t at = 8;
    while (at < data.size()) {
        const std::uint32_t length = be32(data, at);
        ASSERT_LE(at + 12 + length, data.size());
        kinds.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           data.begin() + static_cast<std::ptrdiff_t>(at + 8));
        EXPECT_EQ(be32(data, at + 8 + length), crc32(data, at + 4, at + 8 + length)) << kinds.back();
        if (kinds.back() == "IHDR") {
            EXPECT_EQ(be32(data, at + 8), GetParam().size);
            EXPECT_EQ(be32(data, at + 12), GetParam().size);
        }
        at += 12 + length;
    }
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "IHDR");
    EXPECT_EQ(kinds.back(), "IEND");
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowIconPng,
                         testing::Values(PngCase{"icon32", windowIcon32Png, 32},
                                         PngCase{"icon16", windowIcon16Png, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// Lookup and embedding -------------------------------------------------------------------------------------

Data readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Data committedFile(const std::string& name) { return readFile(std::string(FENNELPAD_RESOURCES_DIR) + "/" + name); }

TEST(TrayIcon, HoldsEachTraySizeAndItsDoubleOnceAsTheCommittedPictures) {
    const std::vector<SizedPicture> pictures = trayIconPngs();
    std::vector<int> sizes;
    for (const SizedPicture& picture : pictures) {
        sizes.push_back(picture.size);
        SCOPED_TRACE(picture.size);
        const Data data = toData(picture.png);
        ASSERT_GE(data.size(), 24u);
        EXPECT_EQ(be32(data, 16), static_cast<std::uint32_t>(picture.size)) << "width in the header";
        EXPECT_EQ(be32(data, 20), static_cast<std::uint32_t>(picture.size)) << "height in the header";
        EXPECT_EQ(data, committedFile("fennelpad-" + std::to_string(picture.size) + ".png"));
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 22, 24, 32, 44, 48, 64, 96}));
    EXPECT_EQ(pictures.front().png.data, windowIcon16Png().data) << "the window icon's own 16 pixels";
}

// The deflate blocks that draw.py writes: stored ones, and ones of the fixed codes (its own encoder's).
Data inflate(const Data& zlib) {
    static const unsigned lengthBases[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const unsigned lengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    Data out;
    std::size_t bit = 16;  // after the zlib header
    auto next = [&] {
        const unsigned value = (byteAt(zlib, bit / 8) >> (bit % 8)) & 1u;
        ++bit;
        return value;
    };
    auto bits = [&](unsigned count) {  // a number, least significant bit first
        unsigned value = 0;
        for (unsigned i = 0; i < count; ++i) value |= next() << i;
        return value;
    };
    auto code = [&](unsigned count, unsigned value) {  // a code goes on, most significant bit first
        for (unsigned i = 0; i < count; ++i) value = value << 1 | next();
        return value;
    };
    for (;;) {
        const unsigned last = bits(1);
        const unsigned type = bits(2);
        if (type == 0) {
            bit = (bit + 7) / 8 * 8;
            const unsigned length = bits(16);
            if ((bits(16) ^ length) != 0xFFFF) throw std::runtime_error("a stored block's length is damaged");
            for (unsigned i = 0; i < length; ++i) out.push_back(static_cast<unsigned char>(bits(8)));
        } else if (type == 1) {
            for (;;) {
                unsigned symbol = code(7, 0);
                if (symbol <= 0x17) {
                    symbol += 256;
                } else if (symbol = code(1, symbol); symbol >= 0x30 && symbol <= 0xBF) {
                    symbol -= 0x30;
                } else if (symbol >= 0xC0 && symbol <= 0xC7) {
                    symbol = symbol - 0xC0 + 280;
                } else {
                    symbol = code(1, symbol) - 0x190 + 144;
                }
                if (symbol < 256) {
                    out.push_back(static_cast<unsigned char>(symbol));
                    continue;
                }
                if (symbol == 256) break;
                if (symbol > 285) throw std::runtime_error("a length code out of range");
                const unsigned length = lengthBases[symbol - 257] + bits(lengthExtra[symbol - 257]);
                const unsigned distanceCode = code(5, 0);
                if (distanceCode > 29) throw std::runtime_error("a distance code out of range");
                const unsigned extra = distanceCode < 4 ? 0 : distanceCode / 2 - 1;
                const unsigned base = distanceCode < 4 ? distanceCode + 1 : ((2u + distanceCode % 2) << extra) + 1;
                const std::size_t distance = base + bits(extra);
                if (distance > out.size()) throw std::runtime_error("a match before the start");
                for (unsigned i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
            }
        } else {
            throw std::runtime_error("a block of dynamic codes");
        }
        if (last) return out;
    }
}

TEST(Inflate, ReadsStoredAndFixedCodeBlocks) {
    // "abcabcabc" as literals and one match (length 6, distance 3), then a stored block "xy".
    const Data stream{0x78, 0x01, 0x4A, 0x4C, 0x4A, 0x86, 0x20, 0x40, 0x00, 0x02, 0x00, 0xFD, 0xFF, 'x', 'y'};
    EXPECT_EQ(inflate(stream), (Data{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'x', 'y'}));
    EXPECT_THROW(inflate(Data(stream.begin(), stream.end() - 3)), std::runtime_error);
}

struct Picture {
    unsigned width = 0;
    std::vector<std::uint32_t> rgba;  // 0xRRGGBBAA, rows top down
};

// A PNG as draw.py writes it: indexed or RGBA, 8 bits a channel, rows unfiltered.
Picture readPng(const Data& png) {
    Data idat;
    Data palette, alpha;
    unsigned width = 0, colourType = 0;
    for (std::size_t at = 8; at < png.size();) {
        const std::uint32_t length = be32(png, at);
        const std::string kind(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const auto body = png.begin() + static_cast<std::ptrdiff_t>(at + 8);
        if (kind == "IHDR") {
            width = be32(png, at + 8);
            colourType = byteAt(png, at + 17);
        } else if (kind == "PLTE") {
            palette.assign(body, body + length);
        } else if (kind == "tRNS") {
            alpha.assign(body, body + length);
        } else if (kind == "IDAT") {
            idat.insert(idat.end(), body, body + length);
        }
        at += 12 + length;
    }
    const Data raw = inflate(idat);
    Picture picture{width, {}};
    const std::size_t channels = colourType == 6 ? 4 : 1;
    if (raw.size() != width * (1 + width * channels)) throw std::runtime_error("the pixels are not the size");
    for (std::size_t row = 0; row < width; ++row) {
        const std::size_t start = row * (1 + width * channels);
        if (byteAt(raw, start) != 0) {
            throw std::runtime_error("a filtered row");
        }
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t at = start + 1 + x * channels;
            std::uint32_t pixel = 0;
            if (channels == 4) {
                pixel = be32(raw, at);
            } else {
                const unsigned index = byteAt(raw, at);
                pixel = static_cast<std::uint32_t>(byteAt(palette, 3 * index)) << 24 |
                        byteAt(palette, 3 * index + 1) << 16 | byteAt(palette, 3 * index + 2) << 8 |
                        (index < alpha.size() ? alpha[index] : 0xFFu);
            }
            picture.rgba.push_back(pixel);
        }
    }
    return picture;
}

// The colours of one 16-colour image of an ICO file (a 4-bit bitmap and its mask), as RGBA.
Picture icoImage16(const Data& image) {
    const unsigned size = le32(image, 4);
    const std::size_t colourRow = (size * 4 + 31) / 32 * 4, maskRow = (size + 31) / 32 * 4;
    const std::size_t bits = 40 + 16 * 4, mask = bits + size * colourRow;
    Picture picture{size, {}};
    for (unsigned y = 0; y < size; ++y) {
        for (unsigned x = 0; x < size; ++x) {
            const std::size_t row = size - 1 - y;
            const unsigned index = byteAt(image, bits + row * colourRow + x / 2) >> (x % 2 ? 0 : 4) & 0xF;
            const bool see = byteAt(image, mask + row * maskRow + x / 8) >> (7 - x % 8) & 1;
            const std::size_t entry = 40 + 4 * index;  // blue, green, red, unused
            picture.rgba.push_back(see ? 0u
                                       : static_cast<std::uint32_t>(byteAt(image, entry + 2)) << 24 |
                                             byteAt(image, entry + 1) << 16 | byteAt(image, entry) << 8 | 0xFFu);
        }
    }
    return picture;
}

Data part(const Data& data, std::size_t offset, std::size_t length) {
    if (offset + length > data.size()) throw std::runtime_error("a part past the end");
    return Data(data.begin() + static_cast<std::ptrdiff_t>(offset),
                data.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// The window icon's own image of that size (fennelpad.ico holds 32 first, then 16).
Data windowIconImage(unsigned size) {
    const Data ico = toData(windowIconIco());
    const std::size_t entry = 6 + 16 * (size == 32 ? 0 : 1);
    return part(ico, le32(ico, entry + 12), le32(ico, entry + 8));
}

// One 32-bit image of an ICO file, as RGBA; its AND mask must mark exactly the pixels without cover.
Picture icoImage32(const Data& image) {
    const unsigned size = le32(image, 4);
    EXPECT_EQ(le32(image, 0), 40u);
    EXPECT_EQ(le32(image, 8), size * 2) << "the colours and the mask";
    EXPECT_EQ(le16(image, 14), 32u);
    EXPECT_EQ(le32(image, 16), 0u) << "compressed bitmap";
    const std::size_t maskRow = (size + 31) / 32 * 4;
    if (image.size() != 40 + size * size * 4 + size * maskRow) throw std::runtime_error("not the bitmap's size");
    Picture picture{size, {}};
    for (unsigned y = 0; y < size; ++y) {
        for (unsigned x = 0; x < size; ++x) {
            const std::uint32_t bgra = le32(image, 40 + ((size - 1 - y) * size + x) * 4);
            const std::uint32_t rgba =
                (bgra & 0xFF) << 8 | ((bgra >> 8) & 0xFF) << 16 | ((bgra >> 16) & 0xFF) << 24 | bgra >> 24;
            const bool masked =
                (byteAt(image, 40 + size * size * 4 + (size - 1 - y) * maskRow + x / 8) >> (7 - x % 8)) & 1;
            EXPECT_EQ(masked, (rgba & 0xFF) == 0) << "the mask at " << x << "," << y << " of " << size;
            picture.rgba.push_back(rgba);
        }
    }
    return picture;
}

unsigned channel(std::uint32_t rgba, int i) { return rgba >> (24 - 8 * i) & 0xFF; }

// What a picture drawn at its own size shows, against one of the 16-colour maps enlarged or read by area:
// edges of every degree of cover, and many more colours than sixteen.
struct Smoothness {
    std::size_t partlyCovered = 0;  // alpha strictly between 0 and 255
    std::size_t colours = 0;        // distinct colours of the covered pixels
    double cover = 0;               // the mean alpha, 0 to 1
    double mean[3] = {0, 0, 0};     // the mean of each colour channel, weighted by alpha
};

Smoothness smoothness(const Picture& picture) {
    Smoothness s;
    std::set<std::uint32_t> colours;
    double weight = 0;
    for (const std::uint32_t pixel : picture.rgba) {
        const unsigned a = pixel & 0xFF;
        if (a > 0 && a < 255) ++s.partlyCovered;
        if (a > 0) colours.insert(pixel >> 8);
        weight += a;
        for (int i = 0; i < 3; ++i) s.mean[i] += channel(pixel, i) * double(a);
    }
    s.colours = colours.size();
    s.cover = weight / 255.0 / double(picture.rgba.size());
    for (double& m : s.mean) m = weight > 0 ? m / weight : 0;
    return s;
}

// Whether each square of `factor` pixels of the picture holds one colour: a smaller picture enlarged.
bool blocky(const Picture& picture, unsigned factor) {
    for (unsigned y = 0; y < picture.width; ++y)
        for (unsigned x = 0; x < picture.width; ++x)
            if (picture.rgba[y * picture.width + x] !=
                picture.rgba[(y / factor * factor) * picture.width + x / factor * factor])
                return false;
    return true;
}

// A drawn picture of the icon at `size` pixels: sharp neither as an enlargement nor blurred from the maps,
// and still the same design: about as much of it covered, and the same colours on the whole, as the map it
// follows (the 16-pixel one below 32 pixels, which shows less, else the 32-pixel one).
void expectDrawnAtItsSize(const Picture& picture, unsigned size) {
    SCOPED_TRACE(std::to_string(size) + " pixels");
    ASSERT_EQ(picture.width, size);
    ASSERT_EQ(picture.rgba.size(), std::size_t{size} * size);
    const Smoothness drawn = smoothness(picture), map = smoothness(icoImage16(windowIconImage(size < 32 ? 16 : 32)));
    EXPECT_GE(drawn.partlyCovered, size) << "smooth edges, not the hard ones of a map";
    EXPECT_GT(drawn.colours, 16u);
    for (const unsigned factor : {2u, 3u, 4u, 8u}) {
        if (size % factor == 0) {
            EXPECT_FALSE(blocky(picture, factor)) << "an enlargement by " << factor;
        }
    }
    EXPECT_NEAR(drawn.cover, map.cover, 0.08);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(drawn.mean[i], map.mean[i], 24.0) << "channel " << i;
    // The corners stay clear and the middle of the pad is covered, as on the maps.
    EXPECT_EQ(picture.rgba[0] & 0xFF, 0u);
    EXPECT_EQ(picture.rgba[size - 1] & 0xFF, 0u);
    EXPECT_EQ(picture.rgba[(size / 2) * size + size / 3] & 0xFF, 0xFFu);
}

TEST(ProgramFileIcon, HoldsTheWindowsSixteenColourImagesThenEachLargerSizeDrawnAtItsOwnSize) {
    const Data ico = committedFile("fennelpad-large.ico");
    ASSERT_EQ(le16(ico, 2), 1u) << "not an icon";

    struct Entry {
        unsigned size, colours, bits;
    };
    // The window's and the tray's two images first, as they are; then what Windows asks for at 125 to 200 %
    // and Explorer's sizes.
    const std::vector<Entry> expected = {{16, 16, 4}, {32, 16, 4}, {20, 0, 32}, {24, 0, 32},
                                         {40, 0, 32}, {48, 0, 32}, {64, 0, 32}, {256, 0, 32}};
    ASSERT_EQ(le16(ico, 4), expected.size());
    std::size_t expectedOffset = 6 + expected.size() * 16;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned size = expected[i].size;
        SCOPED_TRACE("entry " + std::to_string(i) + ", " + std::to_string(size) + " pixels");
        const std::size_t entry = 6 + 16 * i;
        EXPECT_EQ(byteAt(ico, entry), size % 256);
        EXPECT_EQ(byteAt(ico, entry + 1), size % 256);
        EXPECT_EQ(byteAt(ico, entry + 2), expected[i].colours);
        EXPECT_EQ(le16(ico, entry + 4), 1u) << "planes";
        EXPECT_EQ(le16(ico, entry + 6), expected[i].bits);
        const std::uint32_t length = le32(ico, entry + 8);
        const std::uint32_t offset = le32(ico, entry + 12);
        EXPECT_EQ(offset, expectedOffset);
        expectedOffset = offset + length;
        const Data image = part(ico, offset, length);

        if (expected[i].bits == 4) {
            // Byte for byte the window icon's image: the window and the tray load these two.
            EXPECT_EQ(image, windowIconImage(size));
        } else if (size < 256) {
            const Picture picture = icoImage32(image);
            expectDrawnAtItsSize(picture, size);
            if (size >= 48) {
                // The Linux picture of that size is the same drawing.
                EXPECT_EQ(picture.rgba, readPng(committedFile("fennelpad-" + std::to_string(size) + ".png")).rgba);
            }
        } else {
            // Windows reads a PNG inside an ICO only as 8-bit RGBA.
            const Data signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
            ASSERT_EQ(part(image, 0, 8), signature);
            EXPECT_EQ(be32(image, 16), 256u);
            EXPECT_EQ(be32(image, 20), 256u);
            EXPECT_EQ(byteAt(image, 24), 8u) << "bit depth";
            EXPECT_EQ(byteAt(image, 25), 6u) << "colour type";
            EXPECT_EQ(be32(image, 29), crc32(image, 12, 29));
            EXPECT_LT(length, 256u * 256u * 4u / 8u) << "compressed";
            const Picture picture = readPng(image);
            expectDrawnAtItsSize(picture, size);
            EXPECT_EQ(picture.rgba, readPng(committedFile("fennelpad-256.png")).rgba);
        }
    }
    EXPECT_EQ(expectedOffset, ico.size()) << "bytes after the last image";
}

// The pictures of the icon theme and the tray: from 48 pixels up drawn at their size; below, the 16 and 32
// pixel ones are the window icon's maps, pixel for pixel.
TEST(IconPictures, FromFortyEightPixelsUpAreDrawnAtTheirSizeAndTheSmallOnesAreTheMaps) {
    for (const unsigned size : {48u, 64u, 96u, 128u, 256u}) {
        expectDrawnAtItsSize(readPng(committedFile("fennelpad-" + std::to_string(size) + ".png")), size);
    }
    for (const unsigned size : {16u, 32u}) {
        SCOPED_TRACE(size);
        const Picture png = readPng(committedFile("fennelpad-" + std::to_string(size) + ".png"));
        EXPECT_EQ(png.rgba, icoImage16(windowIconImage(size)).rgba);
        EXPECT_EQ(smoothness(png).partlyCovered, 0u);
    }
}

TEST(Resources, ByNameGivesTheCommittedFilesByteForByte) {
    struct Case {
        const char* name;
        const char* file;
        Bytes (*bytes)();
    };
    const Case cases[] = {
        {"banner", "banner.gif", bannerGif},
        {"icon32", "fennelpad-32.png", windowIcon32Png},
        {"icon16", "fennelpad-16.png", windowIcon16Png},
        {"ico", "fennelpad.ico", windowIconIco},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Data committed = readFile(std::string(FENNELPAD_RESOURCES_DIR) + "/" + c.file);
        ASSERT_FALSE(committed.empty());
        EXPECT_EQ(toData(byName(c.name)), committed);
        EXPECT_EQ(byName(c.name).data, c.bytes().data);
    }
}

TEST(Resources, UnknownNamesGiveNothing) {
    for (const char* name : {"", "Banner", "banner.gif", "icon", "ico ", "icon48"}) {
        SCOPED_TRACE(name);
        const Bytes bytes = byName(name);
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(bytes.data, nullptr);
    }
}

}  // namespace
}  // namespace fennelpad::resources
