/*
 * Tests the image and wave list texts. Formatting and then parsing them gives the entries the game
 * indexes. Text damaged in any one place is refused as a whole. checkImageSize accepts a picture
 * only when its size suits an entry's patterns.
 */
#include "tank/game/files/ImageListFormat.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tankdata;

namespace {

// Takes the text by value, so each case edits its own copy of the good list.
QByteArray replaced(QByteArray text, const QByteArray& from, const QByteArray& to) {
    return text.replace(from, to);
}

}  // namespace

// Indexes here match the game's fixed item order: entry 16 is the tank, with 224 patterns of 32 by
// 32.
TEST(ImageListFormat, WrittenListReadsBackAsTheGameExpectsIt) {
    const auto list = parseImageList(formatImageList());
    ASSERT_TRUE(list.ok()) << list.error.toStdString();
    ASSERT_EQ(list.entries.size(), kImageItems.size());
    EXPECT_EQ(list.entries[16].name, QStringLiteral("Tank"));
    EXPECT_EQ(list.entries[16].patternCount, 224);
    EXPECT_EQ(list.entries[12].file, QStringLiteral("Tank Out.png"));
    EXPECT_FALSE(list.entries[24].transparent);
    EXPECT_EQ(list.entries[25].patternWidth, 0);

    const auto waves = parseWaveList(formatWaveList());
    ASSERT_TRUE(waves.ok()) << waves.error.toStdString();
    EXPECT_EQ(waves.entries[18].file, QStringLiteral("SignIn.wav"));
}

// Each case breaks one detail of valid text. A refusal must come with an empty entry list, so that
// no partial list is ever used.
TEST(ImageListFormat, DamagedListsAreRejectedWhole) {
    const QByteArray good = formatImageList();
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"empty", QByteArray()},
        {"other header", replaced(good, "TankImageList 1", "TankImageList 2")},
        {"item missing", replaced(good, "25\tStageScore\tStageScore.png\t0\t0\t1\t1\n", "")},
        {"pattern count", replaced(good, "\tTank.png\t32\t32\t224\t", "\tTank.png\t32\t32\t225\t")},
        {"pattern size", replaced(good, "\tBack.png\t16\t16\t", "\tBack.png\t16\t8\t")},
        {"renamed item", replaced(good, "\tShadow\t", "\tShade\t")},
        {"file outside", replaced(good, "\tFlag.png\t", "\t../Flag.png\t")},
        {"hidden file", replaced(good, "\tFlag.png\t", "\t.Flag.png\t")},
        {"signed number", replaced(good, "\tCookie.png\t32\t", "\tCookie.png\t-32\t")},
        {"huge number", replaced(good, "\tCookie.png\t32\t", "\tCookie.png\t99999999\t")},
        {"missing field", replaced(good, "\t1\n", "\n")},
        {"index out of order", replaced(good, "1\tB_Repid", "2\tB_Repid")},
    };
    for (const auto& [name, text] : cases) {
        const auto list = parseImageList(text);
        EXPECT_FALSE(list.ok()) << name;
        EXPECT_TRUE(list.entries.empty()) << name;
    }
    // The wave list likewise refuses a renamed item and a file name with a folder in it.
    EXPECT_FALSE(parseWaveList(replaced(formatWaveList(), "\tHitWall\t", "\tHitWal\t")).ok());
    EXPECT_FALSE(parseWaveList(replaced(formatWaveList(), "HitWall.wav", "a/HitWall.wav")).ok());
}

// checkImageSize is false for a size that fits.
TEST(ImageListFormat, PictureSizeMustHoldThePatterns) {
    const auto list = parseImageList(formatImageList());
    ASSERT_TRUE(list.ok());
    const ImageListEntry& tank = list.entries[16];   // 32 x 32, 224 patterns
    const ImageListEntry& panel = list.entries[25];  // whole picture
    // 896 by 256 is 28 by 8 cells of 32 pixels, exactly 224 patterns.
    EXPECT_FALSE(checkImageSize(tank, QSize(896, 256)));
    // A single column of 224 cells also fits.
    EXPECT_FALSE(checkImageSize(tank, QSize(32, 32 * 224)));
    EXPECT_TRUE(checkImageSize(tank, QSize(896, 224)));         // not whole patterns
    EXPECT_TRUE(checkImageSize(tank, QSize(32 * 28, 32 * 7)));  // too few cells
    EXPECT_TRUE(checkImageSize(tank, QSize(0, 0)));
    // Entry 25 has pattern width 0, so it is taken as one whole picture of any size.
    EXPECT_FALSE(checkImageSize(panel, QSize(280, 312)));
}
