/*
 * Checks the generated pictures: every image item is rendered once per suite into a shared map,
 * and pattern() cuts a single cell out of a sheet. Tests then count "ink" (pixels with alpha above
 * 96) to check that unused cells are blank, that opaque sheets are fully covered, that tanks
 * differ by kind and direction and have flashing copies, that fonts have a glyph for every code
 * the game prints, and that the title frame surrounds the fire prompt.
 */
#include "GuiApp.h"
#include "tank/game/files/ImageListFormat.h"
#include "tools/tankdata/Items.h"
#include "tools/tankdata/Screens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace tankdata;

namespace {

class Pictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A GUI application has to exist before any picture that draws text is rendered.
        test::ensureGuiApp();
        // Each item is rendered once for the whole suite, and the results are stored under their
        // index so every test reuses them.
        for (const ImageItemSpec& item : kImageItems)
            pictures()[item.index] = itemPicture(item.index);
    }
    static std::map<int, QImage>& pictures() {
        // A function-local static keeps the map alive across all tests in the suite without
        // needing a static data member.
        static std::map<int, QImage> all;
        return all;
    }
    static QImage pattern(int item, int index) {
        const ImageItemSpec& spec = kImageItems[std::size_t(item)];
        const QImage& sheet = pictures()[item];
        // Cells run left to right and then wrap to the next row. With 3 columns, for example,
        // index 7 is column 1 of row 2.
        const int columns = sheet.width() / spec.patternWidth;
        return sheet.copy((index % columns) * spec.patternWidth,
                          (index / columns) * spec.patternHeight, spec.patternWidth,
                          spec.patternHeight);
    }
    static int inkPixels(const QImage& image) {
        int n = 0;
        // After converting to ARGB32, a picture without an alpha channel reads as fully opaque, so
        // every one of its pixels counts as ink.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x) n += qAlpha(argb.pixel(x, y)) > 96;
        return n;
    }
};

}  // namespace

TEST_F(Pictures, EveryItemHoldsItsPatternsAndNothingBeyond) {
    const auto list = parseImageList(formatImageList());
    ASSERT_TRUE(list.ok());
    for (const ImageListEntry& entry : list.entries) {
        const QImage& sheet = pictures()[entry.index];
        const auto problem = checkImageSize(entry, sheet.size());
        if (problem) {
            ADD_FAILURE() << entry.name.toStdString() << ": " << problem->toStdString();
            continue;
        }
        // A pattern width of zero means the picture is not a grid, so no cells are checked and no
        // division by zero happens.
        if (entry.patternWidth == 0) continue;
        const int cells =
            (sheet.width() / entry.patternWidth) * (sheet.height() / entry.patternHeight);
        // Cells from patternCount up to the end of the grid must be completely blank.
        for (int i = entry.patternCount; i < cells; ++i)
            EXPECT_EQ(inkPixels(pattern(entry.index, i)), 0)
                << entry.name.toStdString() << " cell " << i;
        if (!entry.transparent) {
            // A sheet that is not transparent must be covered in full.
            EXPECT_EQ(inkPixels(sheet), sheet.width() * sheet.height()) << entry.name.toStdString();
        }
    }
}

TEST_F(Pictures, TanksAreTellableApartAndFlash) {
    // Columns are kinds, rows the four directions and then their flashing copies.
    for (int kind = 0; kind < 28; ++kind) {
        for (int direction = 0; direction < 4; ++direction) {
            // Row d holds direction d for all 28 kinds, and row d + 4 holds the flashing copy of
            // the same cell.
            const QImage normal = pattern(16, direction * 28 + kind);
            EXPECT_GT(inkPixels(normal), 300) << "kind " << kind;
            EXPECT_NE(normal, pattern(16, (direction + 4) * 28 + kind)) << "kind " << kind;
        }
        EXPECT_NE(pattern(16, kind), pattern(16, 28 + kind));  // up and right differ
        // Comparing each kind's up-facing picture with every earlier kind catches two kinds that
        // were drawn the same.
        for (int other = 0; other < kind; ++other)
            EXPECT_NE(pattern(16, kind), pattern(16, other)) << kind << " looks like " << other;
    }
}

TEST_F(Pictures, FontsHaveAGlyphForEveryCodeTheGamePrints) {
    std::vector<int> printable;
    // Printable ASCII glyphs sit at their own character codes, so 'A' is cell 65.
    for (int c = 33; c <= 125; ++c) printable.push_back(c);
    std::vector<int> icons{126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137};
    std::vector<int> status = icons;
    for (int c = 0; c <= 25; ++c) status.push_back(c);
    std::vector<int> largeDigits = icons;
    for (int c = 0; c <= 19; ++c) largeDigits.push_back(c);
    // Items 21 and 22 also have to draw codes 0 to 25, while item 23 draws only 0 to 19. All three
    // draw icon codes 126 to 137.
    const std::vector<std::pair<int, std::vector<int>>> fonts{
        {21, status}, {22, status}, {23, largeDigits}};
    for (const auto& [item, codes] : fonts) {
        for (int c : printable)
            EXPECT_GT(inkPixels(pattern(item, c)), 0)
                << kImageItems[std::size_t(item)].name << " " << c;
        for (int c : codes)
            EXPECT_GT(inkPixels(pattern(item, c)), 0)
                << kImageItems[std::size_t(item)].name << " " << c;
        // The space character must stay blank in every font.
        EXPECT_EQ(inkPixels(pattern(item, 32)), 0);
    }
    // Distinct letters, not one box repeated.
    EXPECT_NE(pattern(21, 'A'), pattern(21, 'B'));
    EXPECT_NE(pattern(23, 2), pattern(23, 4));
}

// The title screen's longer fire prompt, in the large font and centred at y 180, lies inside the
// gold frame the title picture draws for it, clear of the frame on both sides.
TEST_F(Pictures, TheTitlePanelHoldsTheFirePrompt) {
    const int glyph = kImageItems[23].patternWidth;
    // A string of 29 characters in the fixed-width large font; with 16-pixel glyphs, for example,
    // it would be 464 wide and start at x 88.
    const int width = int(std::strlen("Press Fire Button to Continue")) * glyph;
    const int textLeft = (640 - width) / 2;
    const int textRight = textLeft + width;
    // The row through the middle of the glyph line is the one the frame must span.
    const int row = 180 + kImageItems[23].patternHeight / 2;
    const QImage title = titlePicture().convertToFormat(QImage::Format_RGB32);
    const auto gold = [&](int x) {
        const QRgb c = title.pixel(x, row);
        // This is a rough test for gold: strong red and green, with red well above blue.
        return qRed(c) > 150 && qGreen(c) > 110 && qRed(c) - qBlue(c) > 80;
    };
    int frameLeft = -1;
    int frameRight = -1;
    // frameLeft ends up at the leftmost gold pixel on the row and frameRight at the rightmost.
    for (int x = 0; x < title.width(); ++x) {
        if (!gold(x)) continue;
        if (frameLeft < 0) frameLeft = x;
        frameRight = x;
    }
    ASSERT_GE(frameLeft, 0) << "no frame on the prompt's row";
    // Each side must leave at least half a glyph of space between the frame and the text.
    EXPECT_LE(frameLeft + glyph / 2, textLeft) << frameLeft;
    EXPECT_GE(frameRight - glyph / 2, textRight) << frameRight;
}
