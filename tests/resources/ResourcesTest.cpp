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

// The PNGs that draw.py writes are stored, not compressed: their pixels can be read without an inflater.
struct Picture {
    unsigned width = 0;
    std::vector<std::uint32_t> rgba;  // 0xRRGGBBAA, rows top down
};

Picture storedPng(const Data& png) {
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
    Data raw;
    for (std::size_t at = 2;;) {  // after the zlib header: stored blocks only
        const unsigned header = byteAt(idat, at);
        if ((header & 6) != 0) {
            throw std::runtime_error("a compressed block");
        }
        const unsigned length = le16(idat, at + 1);
        raw.insert(raw.end(), idat.begin() + static_cast<std::ptrdiff_t>(at + 5),
                   idat.begin() + static_cast<std::ptrdiff_t>(at + 5 + length));
        at += 5 + length;
        if (header & 1) {
            break;
        }
    }
    Picture picture{width, {}};
    const std::size_t channels = colourType == 6 ? 4 : 1;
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

TEST(ProgramFileIcon, Holds16And32PixelsOf16ColoursThen48As32BitAnd256AsPng) {
    const Data ico = committedFile("fennelpad-large.ico");
    const Data windowIco = toData(windowIconIco());
    ASSERT_EQ(le16(ico, 2), 1u) << "not an icon";
    ASSERT_EQ(le16(ico, 4), 4u);

    struct Entry {
        unsigned size, colours, bits;
    };
    const Entry expected[] = {{16, 16, 4}, {32, 16, 4}, {48, 0, 32}, {256, 0, 32}};
    std::size_t expectedOffset = 6 + 4 * 16;
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const std::size_t entry = 6 + 16 * i;
        EXPECT_EQ(byteAt(ico, entry), expected[i].size % 256);
        EXPECT_EQ(byteAt(ico, entry + 1), expected[i].size % 256);
        EXPECT_EQ(byteAt(ico, entry + 2), expected[i].colours);
        EXPECT_EQ(le16(ico, entry + 4), 1u) << "planes";
        EXPECT_EQ(le16(ico, entry + 6), expected[i].bits);
        const std::uint32_t length = le32(ico, entry + 8);
        const std::uint32_t offset = le32(ico, entry + 12);
        EXPECT_EQ(offset, expectedOffset);
        ASSERT_LE(std::size_t{offset} + length, ico.size());
        expectedOffset = offset + length;
        const Data image(ico.begin() + offset, ico.begin() + offset + length);

        if (expected[i].bits == 4) {
            // The window icon's own image of that size (fennelpad.ico holds 32 first, then 16).
            const std::size_t windowEntry = 6 + 16 * (expected[i].size == 32 ? 0 : 1);
            const std::uint32_t windowOffset = le32(windowIco, windowEntry + 12);
            const Data window(windowIco.begin() + windowOffset,
                              windowIco.begin() + windowOffset + le32(windowIco, windowEntry + 8));
            EXPECT_EQ(image, window);
        } else if (expected[i].size == 48) {
            // A 32-bit bitmap, bottom-up, that shows the committed 48-pixel picture; its AND mask marks
            // exactly the see-through pixels.
            EXPECT_EQ(le32(image, 0), 40u);
            EXPECT_EQ(le32(image, 4), 48u);
            EXPECT_EQ(le32(image, 8), 96u);
            EXPECT_EQ(le16(image, 14), 32u);
            EXPECT_EQ(le32(image, 16), 0u) << "compressed bitmap";
            ASSERT_EQ(image.size(), 40u + 48 * 48 * 4 + 48 * 8);
            const Picture drawn = storedPng(committedFile("fennelpad-48.png"));
            ASSERT_EQ(drawn.width, 48u);
            int see = 0;
            for (unsigned y = 0; y < 48; ++y) {
                for (unsigned x = 0; x < 48; ++x) {
                    const std::size_t at = 40 + ((47 - y) * 48 + x) * 4;
                    const std::uint32_t bgra = le32(image, at);
                    const std::uint32_t rgba =
                        (bgra & 0xFF) << 8 | ((bgra >> 8) & 0xFF) << 16 | ((bgra >> 16) & 0xFF) << 24 | bgra >> 24;
                    const std::uint32_t want = drawn.rgba[y * 48 + x];
                    ASSERT_EQ(rgba, (want & 0xFF) == 0 ? 0u : want) << x << "," << y;
                    const bool masked = (byteAt(image, 40 + 48 * 48 * 4 + (47 - y) * 8 + x / 8) >> (7 - x % 8)) & 1;
                    ASSERT_EQ(masked, (want & 0xFF) == 0) << x << "," << y;
                    see += masked ? 1 : 0;
                }
            }
            EXPECT_GT(see, 0);
        } else {
            // Windows reads a PNG inside an ICO only as 8-bit RGBA.
            const Data signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
            ASSERT_EQ(Data(image.begin(), image.begin() + 8), signature);
            EXPECT_EQ(be32(image, 16), 256u);
            EXPECT_EQ(be32(image, 20), 256u);
            EXPECT_EQ(byteAt(image, 24), 8u) << "bit depth";
            EXPECT_EQ(byteAt(image, 25), 6u) << "colour type";
            EXPECT_EQ(be32(image, 29), crc32(image, 12, 29));
            EXPECT_LT(length, 16u * 1024u) << "compressed";
        }
    }
    EXPECT_EQ(expectedOffset, ico.size()) << "bytes after the last image";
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
