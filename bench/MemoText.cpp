#include "bench/MemoText.h"

#include "platform/cp932/Cp932.h"

#include <cstdint>
#include <string_view>

namespace fennelpad::bench {

namespace {

// Characters that code page 932 holds, so the text survives a save and an open unchanged.
constexpr std::u16string_view kKanji =
    u"日本語文章作成保存開閉時間分秒年月曜火水木金土今朝昼夜会議資料確認連絡先電話番号住所名前"
    u"予定変更中止延期買物牛乳卵野菜果物肉魚米酒茶本読書映画音楽旅行駅空港東京大阪京都北海道";
constexpr std::u16string_view kPunctuation = u"、。「」・ー！？（）";
constexpr std::string_view kWords[] = {
    "memo", "TODO", "2024", "fennelpad", "http://example.org/", "OK", "alpha", "beta", "#123", "a+b=c", "(note)", "x"};

class Random {
public:
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(state_ >> 32);
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

void japaneseRun(Random& random, std::u16string& line) {
    const std::uint32_t length = 1 + random.below(12);
    for (std::uint32_t i = 0; i < length; ++i) {
        switch (random.below(4)) {
            case 0: line += static_cast<char16_t>(u'ぁ' + random.below(83)); break;  // hiragana
            case 1: line += static_cast<char16_t>(u'ァ' + random.below(86)); break;  // katakana
            default: line += kKanji[random.below(static_cast<std::uint32_t>(kKanji.size()))]; break;
        }
    }
    if (random.below(3) == 0) line += kPunctuation[random.below(static_cast<std::uint32_t>(kPunctuation.size()))];
}

std::u16string makeLine(Random& random) {
    std::u16string line;
    const std::uint32_t kind = random.below(10);
    if (kind == 0) return line;  // an empty line now and then
    const std::uint32_t pieces = 1 + random.below(8);
    for (std::uint32_t i = 0; i < pieces; ++i) {
        if (kind < 4 || random.below(2) == 0) {
            japaneseRun(random, line);
        } else {
            const std::string_view word = kWords[random.below(std::size(kWords))];
            line.append(word.begin(), word.end());
            line += u' ';
        }
    }
    return line;
}

}  // namespace

std::string LongLineBytes(std::size_t bytes, bool spaces) {
    constexpr std::string_view kCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    Random random;
    std::string out;
    out.reserve(bytes);
    while (out.size() < bytes) {
        const std::uint32_t length = 2 + random.below(9);
        for (std::uint32_t i = 0; i < length && out.size() < bytes; ++i)
            out += kCharacters[random.below(static_cast<std::uint32_t>(kCharacters.size()))];
        if (spaces && out.size() + 1 < bytes) out += ' ';
    }
    return out;
}

std::u16string JapaneseLine(std::size_t units) {
    Random random;
    std::u16string line;
    line.reserve(units + 16);
    while (line.size() < units) japaneseRun(random, line);
    line.resize(units);
    return line;
}

std::string MemoBytes(std::size_t bytes) {
    Random random;
    std::string out;
    out.reserve(bytes);
    for (;;) {
        std::u16string line = makeLine(random);
        line += u"\r\n";
        const std::string encoded = cp932::encode(line);
        if (out.size() + encoded.size() > bytes) break;
        out += encoded;
    }
    return out;
}

}  // namespace fennelpad::bench
