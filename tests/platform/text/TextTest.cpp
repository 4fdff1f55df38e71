#include "platform/text/Text.h"
#include "tests/support/GermanLocale.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(Text, DecodesByByteOrderMarkOrContent) {
    struct Case {
        const char* name;
        QByteArray bytes;
        Encoding encoding;
        QString text;
    };
    const Case cases[] = {
        {"utf8 bom", QByteArray("\xEF\xBB\xBFK\xC3\xA4se"), Encoding::Utf8Bom, u"Käse"_qs},
        {"utf16le bom", QByteArray("\xFF\xFEK\0\xE4\0", 6), Encoding::Utf16LE, u"Kä"_qs},
        {"utf16be bom", QByteArray("\xFE\xFF\0K\0\xE4", 6), Encoding::Utf16BE, u"Kä"_qs},
        {"plain utf8", QByteArray("\xE6\x97\xA5"), Encoding::Utf8, u"日"_qs},
        {"cp1252", QByteArray("K\xE4se \x80\x96"), Encoding::Windows1252, u"Käse €–"_qs},
        {"overlong utf8 is 1252", QByteArray("\xC0\xAF"), Encoding::Windows1252, u"À¯"_qs},
        {"truncated utf8 is 1252", QByteArray("a\xE6\x97"), Encoding::Windows1252, u"aæ—"_qs},
        {"empty", QByteArray(), Encoding::Utf8, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detectEncoding(c.bytes), c.encoding);
        EXPECT_EQ(decode(c.bytes), c.text);
    }
}

TEST(Text, EncodesWithByteOrderMarks) {
    EXPECT_EQ(encodeUtf8WithBom(u"ä"), QByteArray("\xEF\xBB\xBF\xC3\xA4"));
    EXPECT_EQ(encodeUtf16LEWithBom(u"A"), QByteArray("\xFF\xFE"
                                                     "A\0",
                                                     4));
    EXPECT_EQ(decode(encodeUtf16LEWithBom(u"日本|x")), u"日本|x"_qs);
}

TEST(Text, ParsesIntegersAsTheClassLibrary) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {
        {"42", 42},
        {"  -7", -7},
        {"+3", 3},
        {"$1F", 31},
        {"0x1f", 31},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseInt(QString::fromLatin1(c.text)), c.value);
    }
    EXPECT_EQ(strToIntDef(u"x", 5), 5);
}

TEST(Text, FloatsIgnoreTheProcessLocale) {
    // A German locale would write and read "0,5" through printf/strtod.
    const GermanLocale german;
    if (!german.active()) GTEST_SKIP() << german.reason();
    EXPECT_EQ(floatToStr(0.5), u"0.5"_qs);
    EXPECT_EQ(floatToStr(100), u"100"_qs);
    EXPECT_EQ(floatToStr(1e20), u"1E20"_qs);
    EXPECT_EQ(floatToStr(1e-7), u"1E-7"_qs);
    EXPECT_EQ(formatFixed(0, 3), u"0.000"_qs);
    EXPECT_EQ(formatFixed(2.5, 3), u"2.500"_qs);
    EXPECT_EQ(parseFloat(u" 3.125 "), 3.125);
    EXPECT_EQ(parseFloat(u"3,125"), std::nullopt);
    EXPECT_EQ(parseFloat(u"nan"), std::nullopt);
    EXPECT_EQ(strToFloatDef(u"", 1.5), 1.5);
}

TEST(Text, RoundsHalfToEvenAndTruncatesTowardZero) {
    const std::pair<double, std::int64_t> rounds[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}};
    for (const auto& [x, r] : rounds) EXPECT_EQ(delphiRound(x), r) << x;
    EXPECT_EQ(delphiTrunc(-2.9), -2);
    EXPECT_EQ(delphiTrunc(2.9), 2);
}
