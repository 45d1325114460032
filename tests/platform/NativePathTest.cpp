#include "platform/posix/NativePath.h"

#include "platform/Types.h"
#include "tests/platform/Hex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

using fennelpad::platform::Failure;
using fennelpad::posix::fromNative;
using fennelpad::posix::toNative;
using fennelpad::test::hex;

TEST(NativePath, ValidUtf8IsItsCharactersAndEveryOtherByteIsEscaped) {
    const struct {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"", u""},
        {"HozonData", u"HozonData"},
        {"\x01\x7F", u"\x01\x7F"},
        {"メモ帳", u"メモ帳"},
        {"\xC2\x80", u"\x80"},
        {"\xF0\xA0\xAE\x9F", u"𠮟"},
        {"\xED\x9F\xBF", u"\xD7FF"},
        {"\xEE\x80\x80", u"\xE000"},
        {"\xEF\xBF\xBD", u"\xFFFD"},
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        // Shift-JIS, as unpacked from an archive made on Windows.
        {"\x83\x81\x83\x82", u"\xDC83\xDC81\xDC83\xDC82"},
        {"\x80", u"\xDC80"},
        {"\xFF", u"\xDCFF"},
        {"\xFE\xFF", u"\xDCFE\xDCFF"},
        // A sequence cut short escapes each of its bytes; what follows is read on its own.
        {"\xE3\x81", u"\xDCE3\xDC81"},
        {"\xE3\x81"
         "A",
         u"\xDCE3\xDC81"
         "A"},
        {"\xE3\x81\xE3\x81\x82", u"\xDCE3\xDC81あ"},
        {"\xF0\xA0\xAE", u"\xDCF0\xDCA0\xDCAE"},
        // Overlong forms, encoded surrogates, and what lies beyond U+10FFFF are not UTF-8.
        {"\xC0\x80", u"\xDCC0\xDC80"},
        {"\xC1\xBF", u"\xDCC1\xDCBF"},
        {"\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
        {"\xF0\x8F\xBF\xBF", u"\xDCF0\xDC8F\xDCBF\xDCBF"},
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"\xED\xBF\xBF", u"\xDCED\xDCBF\xDCBF"},
        {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        {"\xF8\x88\x80\x80\x80", u"\xDCF8\xDC88\xDC80\xDC80\xDC80"},
        {"/tmp/\x83\x81\x83\x82/HozonData", u"/tmp/\xDC83\xDC81\xDC83\xDC82/HozonData"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(fromNative(c.bytes)), hex(c.units)) << hex(c.bytes);
        EXPECT_EQ(hex(toNative(c.units)), hex(c.bytes)) << hex(c.bytes);
    }
}

TEST(NativePath, EveryByteStringComesBackAsItWas) {
    const auto roundTrips = [](const std::string& bytes) {
        const std::u16string units = fromNative(bytes);
        for (std::size_t i = 0; i < units.size(); ++i) {
            const char16_t u = units[i];
            const bool pair =
                u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
            if (pair) {
                ++i;
            } else if (u >= 0xD800 && u <= 0xDFFF && (u < 0xDC80 || u > 0xDCFF)) {
                return ::testing::AssertionFailure() << "a lone surrogate, not an escape: " << hex(bytes);
            }
        }
        if (toNative(units) != bytes) {
            return ::testing::AssertionFailure() << "came back changed: " << hex(bytes);
        }
        return ::testing::AssertionSuccess();
    };
    // Every string of one or two bytes, then long ones weighted towards the bytes of UTF-8's sequences.
    for (int first = 1; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            std::string bytes(1, static_cast<char>(first));
            if (second != 0) {
                bytes += static_cast<char>(second);
            }
            ASSERT_TRUE(roundTrips(bytes));
        }
    }
    std::mt19937 random(20240601);
    const unsigned char favoured[] = {0x80, 0x81, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xE3,
                                      0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, '/',  'a'};
    for (int n = 0; n < 20000; ++n) {
        std::string bytes(random() % 24, ' ');
        for (char& byte : bytes) {
            const unsigned pick = random();
            const unsigned rest = pick >> 1;
            byte = static_cast<char>(pick % 2 ? favoured[rest % std::size(favoured)] : 1 + rest % 255);
        }
        ASSERT_TRUE(roundTrips(bytes));
    }
}

TEST(NativePath, ToNativeRefusesWhatNamesNoFile) {
    const struct {
        const char* label;
        std::u16string units;
    } cases[] = {
        {"a NUL", std::u16string(u"a\0b", 3)},
        {"a lone high surrogate", u"a\xD842"},
        {"a high surrogate at the end", u"\xD842"},
        {"a lone low surrogate below the escapes", u"\xDC00"},
        {"the escape of a byte that is ASCII", u"\xDC41"},
        {"the escape of 7F", u"\xDC7F"},
        {"a lone low surrogate above the escapes", u"\xDD00"},
        {"a lone low surrogate at the top", u"\xDFFF"},
        {"a reversed pair", u"\xDFB7\xD842"},
        // The same bytes as "é" or "あ": a second name for a file that already has one.
        {"escapes that read as é", u"\xDCC3\xDCA9"},
        {"escapes that read as あ", u"x\xDCE3\xDC81\xDC82y"},
    };
    for (const auto& c : cases) {
        bool failed = false;
        try {
            toNative(c.units);
        } catch (const Failure& failure) {
            failed = std::string(failure.what()).rfind("the path", 0) == 0;
        }
        EXPECT_TRUE(failed) << c.label;
    }
}

TEST(NativePath, ToNativeTakesPairsAndEscapesThatStayBytes) {
    const struct {
        std::u16string units;
        std::string bytes;
    } cases[] = {
        // A high surrogate before an escape's value is a pair like any other.
        {u"\xD800\xDC80", "\xF0\x90\x82\x80"},
        {u"\xDCE3\xDC81"
         "x",
         "\xE3\x81x"},
        {u"あ\xDC83", "あ\x83"},
        {u"\xDC83あ", "\x83あ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(toNative(c.units)), hex(c.bytes)) << hex(c.units);
    }
}

}  // namespace
