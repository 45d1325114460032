#include "platform/cp932/Cp932.h"

#include "platform/utf8/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using fennelpad::cp932::decode;
using fennelpad::cp932::encode;
using fennelpad::cp932::encodeParagraphs;

constexpr char16_t noCharacter = u'\u30FB';

std::string bytesOf(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

std::string hex(std::string_view bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        out += buffer;
    }
    return out;
}

std::string hex(std::u16string_view text) {
    std::string out;
    char buffer[8];
    for (char16_t unit : text) {
        std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(unit));
        out += buffer;
    }
    return out;
}

struct DecodeRow {
    std::string bytes;
    char16_t unit;
};

struct EncodeRow {
    char16_t unit;
    std::string bytes;
};

std::string fromHex(const std::string& digits) {
    std::string out;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return out;
}

// Each data line is two hex fields separated by a tab; lines starting with '#' are comments.
std::vector<std::pair<std::string, std::string>> readTable(const std::string& name) {
    const std::string path = std::string(FENNELPAD_CP932_DATA) + "/" + name;
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    std::vector<std::pair<std::string, std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::size_t tab = line.find('\t');
        rows.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return rows;
}

const std::vector<DecodeRow>& decodeRows() {
    static const std::vector<DecodeRow> rows = [] {
        std::vector<DecodeRow> out;
        for (const auto& [bytes, unit] : readTable("decode.tsv")) {
            out.push_back({fromHex(bytes), static_cast<char16_t>(std::stoi(unit, nullptr, 16))});
        }
        return out;
    }();
    return rows;
}

const std::vector<EncodeRow>& encodeRows() {
    static const std::vector<EncodeRow> rows = [] {
        std::vector<EncodeRow> out;
        for (const auto& [unit, bytes] : readTable("encode.tsv")) {
            out.push_back({static_cast<char16_t>(std::stoi(unit, nullptr, 16)), fromHex(bytes)});
        }
        return out;
    }();
    return rows;
}

// The bytes that the table does not decode on their own: the first bytes of pairs.
std::set<int> leadBytes() {
    std::set<int> leads;
    for (int b = 0; b < 256; ++b) {
        leads.insert(b);
    }
    for (const DecodeRow& row : decodeRows()) {
        if (row.bytes.size() == 1) {
            leads.erase(static_cast<unsigned char>(row.bytes[0]));
        }
    }
    return leads;
}

// Counts mismatches and reports only the first few, so that a broken table stays readable.
class Mismatches {
public:
    explicit Mismatches(const char* what) : what_(what) {}
    ~Mismatches() { EXPECT_EQ(count_, 0) << what_ << ": mismatches in all"; }
    void add(const std::string& message) {
        if (++count_ <= 20) {
            ADD_FAILURE() << what_ << ": " << message;
        }
    }

private:
    const char* what_;
    int count_ = 0;
};

TEST(Cp932Data, TablesAreComplete) {
    // A missing or cut-short data file would make the row-by-row tests pass on nothing.
    EXPECT_EQ(decodeRows().size(), 9800u);
    EXPECT_EQ(encodeRows().size(), 9402u);
    std::set<int> expected;
    for (int b = 0x81; b <= 0x9F; ++b) {
        expected.insert(b);
    }
    for (int b = 0xE0; b <= 0xFC; ++b) {
        expected.insert(b);
    }
    EXPECT_EQ(leadBytes(), expected);
}

TEST(Cp932Decode, AgreesWithEveryRowOfTheTable) {
    Mismatches mismatches("decode");
    for (const DecodeRow& row : decodeRows()) {
        const std::u16string text = decode(row.bytes);
        if (text != std::u16string(1, row.unit)) {
            mismatches.add(hex(row.bytes) + " gave " + hex(text) + ", the table says " +
                           hex(std::u16string(1, row.unit)));
        }
    }
}

TEST(Cp932Decode, WholeTableInOneString) {
    std::string bytes;
    std::u16string expected;
    for (const DecodeRow& row : decodeRows()) {
        bytes += row.bytes;
        expected += row.unit;
    }
    EXPECT_EQ(decode(bytes), expected);
}

TEST(Cp932Decode, EveryOtherByteAfterEveryLeadByte) {
    std::set<std::string> pairs;
    for (const DecodeRow& row : decodeRows()) {
        if (row.bytes.size() == 2) {
            pairs.insert(row.bytes);
        }
    }
    Mismatches mismatches("lead byte");
    for (int lead : leadBytes()) {
        for (int next = 0; next < 256; ++next) {
            const std::string bytes = bytesOf({lead, next});
            if (pairs.count(bytes) != 0) {
                continue;
            }
            // Any byte but NUL makes a pair with the lead byte, also one that cannot end a listed pair.
            const std::u16string expected = next == 0 ? u"\u30FB\0"s : std::u16string(1, noCharacter);
            const std::u16string text = decode(bytes);
            if (text != expected) {
                mismatches.add(hex(bytes) + " gave " + hex(text) + ", expected " + hex(expected));
            }
        }
    }
}

// The tables' own reading, written out without the decoder's tables: a byte that stands alone is its
// character; a lead byte and the byte after it are one pair, the listed character or U+30FB, unless that
// byte is NUL; a lead byte at the end or before a NUL is U+30FB.
std::u16string decodedAsTheTablesSay(std::string_view bytes) {
    static const auto table = [] {
        std::map<std::string, char16_t> units;
        for (const DecodeRow& row : decodeRows()) {
            units[row.bytes] = row.unit;
        }
        return units;
    }();
    static const std::set<int> leads = leadBytes();
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const int byte = static_cast<unsigned char>(bytes[i]);
        if (leads.count(byte) == 0) {
            text += table.at(std::string(1, bytes[i]));
            i += 1;
        } else if (i + 1 == bytes.size() || bytes[i + 1] == '\0') {
            text += noCharacter;
            i += 1;
        } else {
            const auto listed = table.find(std::string(bytes.substr(i, 2)));
            text += listed == table.end() ? noCharacter : listed->second;
            i += 2;
        }
    }
    return text;
}

// Every input of one byte, then of two: one line each, the bytes and the units they decode to, in hex.
// The Windows build writes the same lines from its own conversion, so the two can be compared as files.
std::string tableOfEveryShortInput(const std::function<std::u16string(std::string_view)>& convert) {
    std::string out;
    char buffer[16];
    auto line = [&](const std::string& bytes) {
        out += hex(bytes);
        out += '\t';
        for (const char16_t unit : convert(bytes)) {
            std::snprintf(buffer, sizeof buffer, "%s%04X", out.back() == '\t' ? "" : " ", static_cast<unsigned>(unit));
            out += buffer;
        }
        out += '\n';
    };
    for (int first = 0; first < 256; ++first) {
        line(bytesOf({first}));
    }
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            line(bytesOf({first, second}));
        }
    }
    return out;
}

// FENNELPAD_CP932_DECODED names a file for the table of what this build decodes.
TEST(Cp932Decode, EveryInputOfOneOrTwoBytesDecodesAsTheTablesSay) {
    const std::string decoded = tableOfEveryShortInput([](std::string_view bytes) { return decode(bytes); });
    const std::string expected = tableOfEveryShortInput(decodedAsTheTablesSay);
    EXPECT_EQ(std::count(decoded.begin(), decoded.end(), '\n'), 256 + 65536);
    if (decoded != expected) {
        Mismatches mismatches("every input");
        std::istringstream got(decoded), want(expected);
        std::string a, b;
        while (std::getline(got, a) && std::getline(want, b)) {
            if (a != b) {
                mismatches.add(a + ", the tables say " + b.substr(b.find('\t') + 1));
            }
        }
    }
    if (const char* path = std::getenv("FENNELPAD_CP932_DECODED")) {
        std::ofstream(path, std::ios::binary) << decoded;
    }
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

TEST(Cp932Decode, Cases) {
    const DecodeCase cases[] = {
        {"nothing", "", u""},
        {"ASCII", "abc", u"abc"},
        {"katakana", bytesOf({0x83, 0x81, 0x83, 0x82}), u"メモ"},
        {"backslash and tilde stay ASCII", "\\~", u"\\~"},
        {"halfwidth katakana", bytesOf({0xB1, 0xDF}), u"ｱﾟ"},
        {"the single bytes outside the characters", bytesOf({0x80, 0xA0, 0xFD, 0xFE, 0xFF}),
         u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
        {"user-defined area, first and last", bytesOf({0xF0, 0x40, 0xF9, 0xFC}), u"\uE000\uE757"},
        {"NEC and IBM extensions", bytesOf({0x87, 0x40, 0xED, 0x40, 0xFA, 0x40}), u"①纊ⅰ"},
        {"lead byte alone", bytesOf({0x81}), u"\u30FB"},
        {"lead byte at the end", bytesOf({0x61, 0x82}), u"a\u30FB"},
        {"pair without a character", bytesOf({0x81, 0xAD}), u"\u30FB"},
        {"pair without a character takes its trail byte", bytesOf({0x85, 0x40, 0x61}), u"\u30FBa"},
        {"a letter can be a trail byte", bytesOf({0x81, 0x41}), u"、"},
        {"a lead byte takes a line feed with it", bytesOf({0x81, 0x0A, 0x62}), u"\u30FBb"},
        {"a lead byte before CR LF takes the CR", bytesOf({0x93, 0x0D, 0x0A}), u"\u30FB\n"},
        {"NUL after a lead byte stays", bytesOf({0x81, 0x00, 0x62}), u"\u30FB\0b"s},
        {"DEL after a lead byte", bytesOf({0x81, 0x7F, 0x62}), u"\u30FBb"},
        {"space after a lead byte", bytesOf({0x81, 0x20, 0x83, 0x81}), u"\u30FBメ"},
        {"FD after a lead byte", bytesOf({0xE0, 0xFD, 0x61}), u"\u30FBa"},
        {"a lead byte takes a half-width katakana", bytesOf({0x85, 0xB1, 0xB1}), u"\u30FBｱ"},
        {"a lead byte pairs with the next", bytesOf({0x81, 0x81, 0x81}), u"＝\u30FB"},
        {"lead byte with no characters at all", bytesOf({0xEF, 0x9F, 0xEB, 0x40}), u"\u30FB\u30FB"},
        {"mixed", bytesOf({0x61, 0x8A, 0xBF, 0x0D, 0x0A, 0xB1, 0x81}), u"a漢\r\nｱ\u30FB"},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(hex(decode(c.bytes)), hex(c.text)) << c.name;
    }
}

TEST(Cp932Encode, AgreesWithEveryRowOfTheTable) {
    Mismatches mismatches("encode");
    for (const EncodeRow& row : encodeRows()) {
        const std::string bytes = encode(std::u16string(1, row.unit));
        if (bytes != row.bytes) {
            mismatches.add(hex(std::u16string(1, row.unit)) + " gave " + hex(bytes) + ", the table says " +
                           hex(row.bytes));
        }
    }
}

TEST(Cp932Encode, EveryUnitNotInTheTableIsAQuestionMark) {
    std::set<char16_t> listed;
    for (const EncodeRow& row : encodeRows()) {
        listed.insert(row.unit);
    }
    Mismatches mismatches("unlisted unit");
    int unlisted = 0;
    for (int unit = 0; unit <= 0xFFFF; ++unit) {
        if (listed.count(static_cast<char16_t>(unit)) != 0) {
            continue;
        }
        ++unlisted;
        const std::string bytes = encode(std::u16string(1, static_cast<char16_t>(unit)));
        if (bytes != "?") {
            mismatches.add(hex(std::u16string(1, static_cast<char16_t>(unit))) + " gave " + hex(bytes));
        }
    }
    EXPECT_EQ(unlisted, 0x10000 - 9402);
}

TEST(Cp932Encode, WholeTableInOneString) {
    std::u16string text;
    std::string expected;
    for (const EncodeRow& row : encodeRows()) {
        text += row.unit;
        expected += row.bytes;
    }
    EXPECT_EQ(hex(encode(text)), hex(expected));
}

struct EncodeCase {
    const char* name;
    std::u16string text;
    std::string bytes;
};

TEST(Cp932Encode, Cases) {
    const EncodeCase cases[] = {
        {"nothing", u"", ""},
        {"ASCII", u"abc", "abc"},
        {"katakana", u"メモ", bytesOf({0x83, 0x81, 0x83, 0x82})},
        {"NUL stays", u"a\0b"s, "a\0b"s},
        {"no best fit", u"é", "?"},
        {"yen sign", u"¥", "?"},
        {"not sign", u"¬", "?"},
        {"fullwidth not sign", u"￢", bytesOf({0x81, 0xCA})},
        {"small roman numeral one", u"ⅰ", bytesOf({0xFA, 0x40})},
        {"wave dash", u"〜", "?"},
        {"fullwidth tilde", u"～", bytesOf({0x81, 0x60})},
        {"katakana middle dot", u"・", bytesOf({0x81, 0x45})},
        {"halfwidth katakana", u"ｱ", bytesOf({0xB1})},
        {"user-defined area", u"\uE000\uE757\uE758", bytesOf({0xF0, 0x40, 0xF9, 0xFC, 0x3F})},
        {"the single bytes outside the characters", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3",
         bytesOf({0x80, 0xA0, 0xFD, 0xFE, 0xFF})},
        // The code page has nothing outside the BMP, so each half of a pair has no code of its own.
        {"surrogate pair", u"\U00020B9F", "??"},
        {"lone high surrogate", std::u16string{char16_t(0xD842), u'a'}, "?a"},
        {"lone low surrogate", std::u16string{u'a', char16_t(0xDFB7)}, "a?"},
        {"pair in the wrong order", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "??"},
        {"mixed", u"aé漢\r\nｱ", bytesOf({0x61, 0x3F, 0x8A, 0xBF, 0x0D, 0x0A, 0xB1})},
    };
    for (const EncodeCase& c : cases) {
        EXPECT_EQ(hex(encode(c.text)), hex(c.bytes)) << c.name;
    }
}

// Long texts go through the encoder in runs; every length around the run's size and its multiples, with
// one- and two-byte characters at each position near the seams, must give the bytes of each unit in turn.
TEST(Cp932Encode, LongTextsGiveTheBytesOfEachUnitInTurn) {
    struct Pattern {
        const char* name;
        std::u16string units;  // repeated to the length
    };
    const Pattern patterns[] = {
        {"ASCII", u"abc"},
        {"two bytes each", u"漢メ"},
        {"one and two bytes", u"a漢ｱ"},
        {"two, then one without a code", u"漢é"},
        {"NUL and a lone surrogate", std::u16string{u'\0', u'漢', char16_t(0xD842), u'z'}},
    };
    const std::size_t lengths[] = {2046, 2047, 2048, 2049, 2050, 4095, 4096, 4097, 6145, 20000};
    for (const Pattern& p : patterns) {
        std::map<char16_t, std::string> single;
        for (const char16_t unit : p.units) single[unit] = encode(std::u16string(1, unit));
        for (const std::size_t length : lengths) {
            for (std::size_t shift = 0; shift < p.units.size(); ++shift) {
                std::u16string text;
                std::string expected;
                for (std::size_t i = 0; i < length; ++i) {
                    text += p.units[(i + shift) % p.units.size()];
                    expected += single[text.back()];
                }
                ASSERT_EQ(hex(encode(text)), hex(expected)) << p.name << ", " << length << " units, shift " << shift;
            }
        }
    }
}

// A text file is the encoded text and CR LF: the line break goes into room the encoder left, so the
// text's bytes are not copied once more, also when every unit takes two bytes.
TEST(Cp932Encode, LeavesRoomForALineBreak) {
    const std::pair<const char*, std::u16string> cases[] = {
        {"nothing", u""},
        {"ASCII", u"abc"},
        {"two bytes each", std::u16string(5000, u'漢')},
        {"mixed", u"aé漢\r\nｱ"},
    };
    for (const auto& [name, text] : cases) {
        std::string bytes = encode(text);
        const char* before = bytes.data();
        bytes += "\r\n";
        EXPECT_EQ(static_cast<const void*>(bytes.data()), static_cast<const void*>(before)) << name;
    }
}

// A Qt document hands its text out with U+2029 between lines; encoded from that, the file must hold the
// bytes of the text with CR LF in each separator's place, wherever the separator falls in the runs.
TEST(Cp932EncodeParagraphs, EachSeparatorIsWrittenAsCrLf) {
    const std::u16string sep(1, u'\u2029');
    std::u16string seam(2047, u'漢');
    const std::pair<const char*, std::u16string> cases[] = {
        {"nothing", u""},
        {"one line", u"aé漢ｱ"},
        {"two lines", u"abc" + sep + u"メモ"},
        {"empty lines, at both ends", sep + sep + u"a" + sep},
        {"a CR LF in a line stays as it is", u"a\r\nb" + sep + u"c"},
        {"last unit of a run", seam + sep + u"a"},
        {"first unit of the next run", seam + u"a" + sep + u"b"},
        {"NUL and a lone surrogate", std::u16string{u'\0', char16_t(0xD842)} + sep},
    };
    for (const auto& [name, lines] : cases) {
        std::u16string withCrLf;
        for (const char16_t unit : lines) {
            if (unit == u'\u2029')
                withCrLf += u"\r\n";
            else
                withCrLf += unit;
        }
        std::string bytes = encodeParagraphs(lines);
        EXPECT_EQ(hex(bytes), hex(encode(withCrLf))) << name;
        const char* before = bytes.data();
        bytes += "\r\n";
        EXPECT_EQ(static_cast<const void*>(bytes.data()), static_cast<const void*>(before)) << name;
    }
    // Outside a document the separator is a character like any other without a code.
    EXPECT_EQ(encode(sep), "?");
}

TEST(Cp932RoundTrip, OnlyDuplicateCodesChangeAndTheirTextSurvives) {
    // Characters with two codes are saved with the one the encoder prefers: NEC row 13 symbols that
    // are also in JIS row 2 go to row 2, the NEC-selected IBM extensions (ED, EE) to the IBM codes
    // (FA-FC), and the IBM codes that repeat NEC row 13 or row 2 (FA4A-FA54, FA58-FA5B) go there.
    const std::pair<int, int> duplicateRanges[] = {
        {0x8790, 0x8792}, {0x8795, 0x8797}, {0x879A, 0x879C}, {0xED40, 0xEEFC}, {0xFA4A, 0xFA54}, {0xFA58, 0xFA5B},
    };
    std::set<std::string> expected;
    std::set<std::string> changed;
    std::string survivors;
    for (const DecodeRow& row : decodeRows()) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(row.bytes[i]); };
        const int code = row.bytes.size() == 2 ? byte(0) * 256 + byte(1) : -1;
        for (const auto& [first, last] : duplicateRanges) {
            if (code >= first && code <= last) {
                expected.insert(hex(row.bytes));
            }
        }
        const std::u16string text = decode(row.bytes);
        const std::string saved = encode(text);
        if (saved == row.bytes) {
            survivors += row.bytes;
            continue;
        }
        changed.insert(hex(row.bytes));
        EXPECT_EQ(hex(decode(saved)), hex(text)) << hex(row.bytes) << " saved as " << hex(saved);
    }
    EXPECT_EQ(expected.size(), 398u);
    EXPECT_EQ(changed, expected);
    // A file made of every other code comes back byte for byte.
    EXPECT_EQ(encode(decode(survivors)), survivors);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(Cp932RealFile, ShiftJisSampleOpensAndSavesUnchanged) {
    const std::string folder = "/usr/lib/python3.11/test/cjkencodings/";
    const std::string sample = folder + "shift_jis.txt";
    const std::string reference = folder + "shift_jis-utf8.txt";
    if (!std::ifstream(sample) || !std::ifstream(reference)) {
        GTEST_SKIP() << "the Shift-JIS sample files are missing (" << sample
                     << "); install Debian's package libpython3.11-testsuite";
    }
    const std::string bytes = readFile(sample);
    const std::u16string expected = fennelpad::utf8::fromUtf8(readFile(reference));
    ASSERT_GT(bytes.size(), 500u);
    const std::u16string text = decode(bytes);
    EXPECT_EQ(text, expected) << "decoded: " << hex(text);
    EXPECT_EQ(encode(text), bytes);
}

}  // namespace
