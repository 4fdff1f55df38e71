/*
 * Checks the client side of the net view. TMsgClient parses host messages built by TMsgServer or
 * by hand, and the parsed data is either painted by TClientSprite or written by ClientApplyMap,
 * ClientApplyChanges and DecodeCellState. Those functions write into two chip maps and a
 * TMineClient. The fixture paints into a 640 x 480 surface with a small picture list and reads
 * pixels back. Its maps are 42 x 32 cells of 16 pixels with three layers, filled with -7 so that
 * any write outside the 40 x 30 field shows.
 */
#include "tank/game/net/ClientSprites.h"
#include "tank/game/sprites/Random.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace tank {
namespace {

using platform::dx::TDirectDrawSurface;
using platform::dx::TDXImageList;
using platform::dx::TPictureCollectionItem;
using Bytes = std::vector<std::uint8_t>;

constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Green = 0xFF00FF00;
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Black = 0xFF000000;

// A picture item of `count` w x h patterns in a row; pattern i is filled by fill(i, x, y).
template <typename Fill>
TPictureCollectionItem& addItem(TDXImageList& list, int w, int h, int count, Fill fill) {
    // Patterns sit side by side, pattern i covering x from i * w, and each item is named by its
    // position in the list.
    QImage image(w * count, h, QImage::Format_ARGB32);
    for (int i = 0; i < count; ++i)
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) image.setPixel(i * w + x, y, fill(i, x, y));
    TPictureCollectionItem& item = list.Add(QString("item%1").arg(list.Count()), w, h);
    item.SetPicture(image);
    return item;
}

// The two overloads let a message from BuildMessage or a hand-built byte vector be parsed. The
// result is compared with the expected message type.
int parse(TMsgClient& client, TMsgBytes message) {
    return client.ParseHostMessage(message.data(), message.size());
}
int parse(TMsgClient& client, const Bytes& message) {
    return client.ParseHostMessage(message.data(), message.size());
}

class ClientTest : public ::testing::Test {
protected:
    // Sprite entries name pictures by index, so the tests rely on the order of these three items.
    ClientTest() {
        surface.Fill(surface.ClientRect(), 0);
        engine.SetSurface(&surface);
        // Item 0: red pattern 0, green 1; item 1: left half red, right half blue; item 2: a font
        // whose glyph c is a green 8 x 8 block.
        addItem(images, 16, 16, 2, [](int i, int, int) { return i == 0 ? Red : Green; });
        addItem(images, 16, 16, 1, [](int, int x, int) { return x < 8 ? Red : Blue; });
        addItem(images, 8, 8, 128, [](int, int, int) { return Green; });
        for (TChipsSprite* map : {&ground, &wall}) {
            map->ChipWidth = map->ChipHeight = 16;
            map->SetMapSize(42, 32, 3);
            map->FillChips(-7);  // a mark nothing here writes
        }
    }
    // Ends any painting still open before the surface is destroyed.
    ~ClientTest() override { surface.EndPaint(); }

    // Painting is ended before the image is read, and the alpha bits are forced on so that
    // comparisons look only at colour.
    QRgb pixel(int x, int y) {
        surface.EndPaint();
        return surface.Image().pixel(x, y) | 0xFF000000;
    }
    // Returns the map to layer 0, which every other call in these tests reads and writes.
    int chip(TChipsSprite& map, int layer, int col, int row) {
        map.SetLayer(layer);
        const int c = map.GetChip(col, row);
        map.SetLayer(0);
        return c;
    }
    // Clearing first means a probe sees only this sprite's drawing.
    void paint(TClientSprite& sprite) {
        surface.Fill(surface.ClientRect(), 0);
        sprite.Paint();
    }

    TDirectDrawSurface surface{640, 480};
    TSpriteEngine engine;
    TDXImageList images;
    TMsgClient client;
    TMsgServer server;
    TChipsSprite ground{&engine};
    TChipsSprite wall{&engine};
    TMineClient mines{&engine};
    TRandom random{1234};
};

// Cell (6, 2) covers pixel (96, 32) at 16 pixels per cell. Alpha 128 over black gives red near
// 128, hence the 100..160 band. A huge step must still leave a level-3 frame within 4..8.
TEST_F(ClientTest, AHalfVisibleMineIsBlendedAndAStalledHostKeepsTheCycle) {
    mines.MineImage = images.Items(0);
    mines.SetMineLevel(6, 2, 0);
    mines.SetMineAlpha(6, 2, 128);
    mines.Paint();
    const QRgb blended = pixel(96, 32);
    EXPECT_GT(qRed(blended), 100);
    EXPECT_LT(qRed(blended), 160);

    mines.SetMineLevel(5, 5, 3);
    mines.Advance(1000000);
    EXPECT_LT(mines.GetMineFrame(5, 5), 8.0);
    EXPECT_GE(mines.GetMineFrame(5, 5), 4.0);
}

// wide is red pattern 0 of item 0: scale 32 of 16 doubles its width to x 100..131, and y stays
// 100..115. plain is green pattern 1 at 10..25, 20..35, and missing names picture 5 of 3.
TEST_F(ClientTest, SpriteEntriesDrawShortStretchedMissingAndTurned) {
    TNetSprite plain;
    plain.X = 10;
    plain.Y = 20;
    plain.Pattern = 1;
    TNetSprite wide;
    wide.Extended = 1;
    wide.X = 100;
    wide.Y = 100;
    wide.ScaleX = 32;
    wide.ScaleY = 16;
    TNetSprite missing;
    missing.X = 300;
    missing.Y = 10;
    missing.ImageIndex = 5;
    TNetSprite turned;
    turned.Extended = 1;
    turned.ImageIndex = 1;
    turned.X = 200;
    turned.Y = 200;
    turned.Angle = 64;
    turned.Alpha = 128;
    server.Add_BGSprite(plain);
    server.Add_FGSprite(wide);
    server.Add_FGSprite(missing);
    server.Add_FGSprite(turned);
    ASSERT_EQ(parse(client, server.BuildMessage(MSG_SPRITES)), MSG_SPRITES);

    TClientSprite back(&engine, client, images, false);
    TClientSprite front(&engine, client, images, true);
    EXPECT_EQ(back.GetWorldBounds(), engine.SurfaceRect);

    struct Probe {
        bool front;
        int x, y;
        QRgb expected;
        const char* why;
    };
    const Probe probes[] = {
        {false, 10, 20, Green, "a short entry draws its pattern"},
        {false, 25, 35, Green, "16 x 16"},
        {false, 26, 36, Black, "and no more"},
        {false, 100, 100, Black, "foreground entries are the other sprite's"},
        {true, 100, 100, Red, "a stretched entry"},
        {true, 131, 115, Red, "scale 32 of 16 doubles the width"},
        {true, 132, 108, Black, "and no more"},
        {true, 100, 116, Black, "scale 16 keeps the height"},
        {true, 300, 10, Black, "a picture the list lacks draws nothing"},
        {true, 10, 20, Black, "background entries are the other sprite's"},
    };
    // back is painted first and front last, so the surface holds front's drawing when the turned
    // entry is probed after the loop.
    for (const bool layer : {false, true}) {
        paint(layer ? front : back);
        for (const Probe& p : probes) {
            if (p.front != layer) continue;
            EXPECT_EQ(pixel(p.x, p.y), p.expected) << p.x << ',' << p.y << ": " << p.why;
        }
    }

    // A quarter turn clockwise puts the red left half on top, half blended.
    const QRgb top = pixel(208, 202);
    const QRgb bottom = pixel(208, 213);
    EXPECT_GT(qRed(top), 80);
    EXPECT_LT(qRed(top), 180);
    EXPECT_EQ(qBlue(top), 0);
    EXPECT_GT(qBlue(bottom), 80);
    EXPECT_EQ(qRed(bottom), 0);
}

TEST_F(ClientTest, ATextEntryWaitsForItsTextThenDraws) {
    // The entry carries the server's index for "AB" in Pattern, with picture 2 as its font. Until
    // MSG_TEXTS arrives, the text draws nothing and is requested once. After that, two 8-pixel
    // glyphs cover x 300..315, y 50..57.
    const int index = server.Get_TextIndex("AB");
    TNetSprite text;
    text.IsText = 1;
    text.ImageIndex = 2;
    text.Pattern = std::uint16_t(index);
    text.X = 300;
    text.Y = 50;
    server.Add_FGSprite(text);
    ASSERT_EQ(parse(client, server.BuildMessage(MSG_SPRITES)), MSG_SPRITES);
    TClientSprite front(&engine, client, images, true);

    paint(front);
    EXPECT_EQ(pixel(300, 50), Black) << "an unknown text draws nothing";
    EXPECT_EQ(client.WaitingRequests(), 1) << "and is requested";
    paint(front);
    EXPECT_EQ(client.WaitingRequests(), 1) << "once";

    ASSERT_EQ(parse(client, server.BuildMessage(MSG_TEXTS)), MSG_TEXTS);
    paint(front);
    EXPECT_EQ(pixel(300, 50), Green);
    EXPECT_EQ(pixel(315, 57), Green) << "two glyphs of 8";
    EXPECT_EQ(pixel(316, 57), Black);
    // The engine then holds the two maps, the mines and front.
    EXPECT_EQ(engine.Count(), 4) << "the text sprite did not stay in the tree";
}

TEST_F(ClientTest, FullMapAndChangesReachBothMapsAndTheFireLayers) {
    std::uint8_t* g = server.GetMapCache1();
    std::uint8_t* w = server.GetMapCache2();
    std::uint8_t* s = server.GetFireCache();
    // The caches are column-major with 30 rows, so cell (col, row) is at (col - 1) * 30 + (row -
    // 1): (10, 5) is 274 and (40, 30) is 1199. Ground i % 8 gives cell (1, 2), index 1, chip 1,
    // and wall 255 reads back as -1.
    for (int i = 0; i < NetMapBlock; ++i) {
        g[i] = std::uint8_t(i % 8);
        w[i] = 255;
        s[i] = 0;
    }
    w[(10 - 1) * 30 + (5 - 1)] = 40;     // wall chip at (10, 5)
    s[(40 - 1) * 30 + (30 - 1)] = 0x3A;  // fire and mine in the last cell
    ASSERT_EQ(parse(client, server.BuildMessage(MSG_MAP)), MSG_MAP);
    ClientApplyMap(ground, wall, mines, client, random);
    EXPECT_EQ(chip(ground, 0, 1, 2), 1);
    EXPECT_EQ(chip(wall, 0, 10, 5), 40);
    EXPECT_EQ(chip(wall, 0, 10, 6), -1);
    EXPECT_GE(chip(ground, GroundFireLayer, 40, 30), 8);
    EXPECT_EQ(mines.GetMineAlpha(40, 30), 255);
    // Cache cell (1, 1) lands on map cell (1, 1), so column 0 and row 0 and column 41 and row 31
    // keep -7.
    EXPECT_EQ(chip(ground, 0, 0, 0), -7) << "the border stays as it was";
    EXPECT_EQ(chip(wall, 0, 41, 31), -7);

    // Changes name cells from 0, so {9, 4} is cell (10, 5).
    server.Add_MapChange({0, 0, 255});   // ground (1, 1) emptied
    server.Add_MapChange({9, 4, 254});   // wall (10, 5) emptied
    server.Add_MapChange({2, 2, 6});     // ground chip
    server.Add_MapChange({3, 3, 100});   // wall chip
    server.Add_FireChange({39, 29, 0});  // fire and mine gone
    ASSERT_EQ(parse(client, server.BuildMessage(MSG_CHANGES)), MSG_CHANGES);
    ClientApplyChanges(ground, wall, mines, client, random);
    EXPECT_EQ(chip(ground, 0, 1, 1), -1);
    EXPECT_EQ(chip(wall, 0, 10, 5), -1);
    EXPECT_EQ(chip(ground, 0, 3, 3), 6);
    EXPECT_EQ(chip(wall, 0, 4, 4), 100);
    EXPECT_EQ(chip(ground, GroundFireLayer, 40, 30), -1);
    EXPECT_EQ(mines.GetMineLevel(40, 30), -1);

    // Every layer becomes -1, including the border and the fire layers.
    ClientResetMaps(ground, wall, mines);
    EXPECT_EQ(chip(ground, 0, 3, 3), -1);
    EXPECT_EQ(chip(wall, WallFireLayer, 0, 0), -1);
}

TEST_F(ClientTest, CellStatesBecomeFiresAndMines) {
    struct Case {
        std::uint8_t state;
        int groundLow, wallLow;  // first chip of the fire's group, -1 none
        int level, alpha;        // the mine, level -1 none
    };
    // All cases decode the same cell (7, 9), so each state must clear what the previous one set. A
    // fire counts when its chip is in groundLow..groundLow + 7, or in 0..7 on the wall.
    const Case cases[] = {
        {0x4C, -1, 0, 1, 0},    // neutral fire, hidden level-1 mine
        {0x3A, 8, -1, 0, 255},  // enemies' fire, opaque level-0 mine
        {0x01, 16, -1, -1, 0},  // players' fire
        {0x03, 8, -1, -1, 0},   // the enemies' fire is the one shown
        {0xD0, -1, -1, 3, 64},  // half-visible level-3 mine
        {0x00, -1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        DecodeCellState(7, 9, c.state, ground, wall, mines, random);
        const int g = ground.GetChip(7, 9), w = wall.GetChip(7, 9);
        if (c.groundLow < 0) {
            EXPECT_EQ(g, -1) << int(c.state);
        } else {
            EXPECT_TRUE(g >= c.groundLow && g < c.groundLow + 8) << int(c.state) << ' ' << g;
        }
        if (c.wallLow < 0) {
            EXPECT_EQ(w, -1) << int(c.state);
        } else {
            EXPECT_TRUE(w >= 0 && w < 8) << int(c.state) << ' ' << w;
        }
        EXPECT_EQ(mines.GetMineLevel(7, 9), c.level) << int(c.state);
        if (c.level >= 0) {
            EXPECT_EQ(mines.GetMineAlpha(7, 9), c.alpha) << int(c.state);
        }
    }
    // Cells outside the field change nothing.
    for (auto [col, row] : {std::pair{0, 5}, {41, 5}, {5, 0}, {5, 31}, {-3, 200}}) {
        const int before = ground.GetChip(col, row);
        DecodeCellState(col, row, 0xFF, ground, wall, mines, random);
        EXPECT_EQ(mines.GetMineLevel(col, row), -1);
        EXPECT_EQ(ground.GetChip(col, row), before);
    }
}

TEST_F(ClientTest, MinesAnimateByTheirLevel) {
    mines.SetMineLevel(3, 3, 2);
    mines.SetMineLevel(4, 4, 3);
    // The pattern is the frame plus four per level. A level-2 mine held at frame 3 shows 3 + 8 =
    // 11.
    for (int i = 0; i < 40; ++i) mines.Advance(10);    // 400 time units
    EXPECT_EQ(mines.GetMinePattern(3, 3), 3 + 2 * 4);  // a level-2 mine stops at frame 3
    // A level-3 mine ran 0 to 2 in 300 units, then 100 more at the fast speed.
    EXPECT_EQ(mines.GetMinePattern(4, 4), 3 + 12);
    // After 2900 units the level-3 mine loops within frames 4..7. Clearing it and setting it again
    // restarts at frame 0, pattern 12.
    for (int i = 0; i < 250; ++i) mines.Advance(10);  // 2500 units more: past 8, back into 4..7
    const int frame = mines.GetMinePattern(4, 4) - 12;
    EXPECT_TRUE(frame >= 4 && frame <= 7) << frame;
    mines.SetMineLevel(4, 4, -1);
    mines.SetMineLevel(4, 4, 3);
    EXPECT_EQ(mines.GetMinePattern(4, 4), 12);
    mines.Reset();
    EXPECT_EQ(mines.GetMineLevel(3, 3), -1);
}

// Cell 40 starts at 40 * 16 = 640. The expected pixels put the 16 x 16 mine at x 632..647 and y
// 472..487, so only its top-left quarter is on the surface. The hidden mine at (1, 1) would cover
// (10, 10) if it were drawn.
TEST_F(ClientTest, MinesAtTheEdgeAreDrawnHalfOff) {
    TPictureCollectionItem& picture =
        addItem(images, 16, 16, 16, [](int, int, int) { return Red; });
    mines.MineImage = &picture;
    DecodeCellState(40, 30, 0x38, ground, wall, mines, random);  // opaque level-0 mine
    DecodeCellState(1, 1, 0x08, ground, wall, mines, random);    // hidden: not drawn
    mines.Paint();
    EXPECT_EQ(pixel(639, 479), Red);
    EXPECT_EQ(pixel(632, 472), Red);
    EXPECT_NE(pixel(631, 471), Red);
    EXPECT_NE(pixel(10, 10), Red);
}

// A host that sends what no honest host sends: nothing is written outside the field, the lists,
// the pictures or the text table, and nothing crashes.
TEST_F(ClientTest, AHostileHostWritesNothingOutOfBounds) {
    // Cells beyond the field, given straight to the decoder and the overlay.
    for (auto [col, row] : {std::pair{0, 0}, {41, 31}, {-5, 1000}, {1 << 30, -(1 << 30)}}) {
        DecodeCellState(col, row, 0xFF, ground, wall, mines, random);
        mines.SetMineLevel(col, row, 3);
        mines.SetMineAlpha(col, row, 99999);
        // The mine grid spans the whole 42 x 32 map. (0, 0) and (41, 31) take the level-3 mine,
        // shown as pattern 12 at frame 0; cells outside the grid report -1.
        const bool inGrid = col >= 0 && col < 42 && row >= 0 && row < 32;
        EXPECT_EQ(mines.GetMinePattern(col, row), inGrid ? 12 : -1);
    }
    // Level is clamped to 3 at the top and alpha to 0 at the bottom.
    mines.SetMineLevel(1, 1, 1 << 30);
    mines.SetMineAlpha(1, 1, -50);
    EXPECT_EQ(mines.GetMineLevel(1, 1), 3);
    EXPECT_EQ(mines.GetMineAlpha(1, 1), 0);
    for (int layer = 0; layer < 3; ++layer) {
        EXPECT_EQ(chip(ground, layer, 0, 0), -7);
        EXPECT_EQ(chip(wall, layer, 41, 31), -7);
    }

    // A map of bytes below -1, and changes naming cells and values beyond the valid ones.
    Bytes map(MapMessageSize, 0x80);
    // Every byte is 0x80, which the test expects to read as a chip below -1.
    map[0] = MSG_MAP;
    map[1] = 0;
    ASSERT_EQ(parse(client, map), MSG_MAP);
    ClientApplyMap(ground, wall, mines, client, random);
    EXPECT_EQ(chip(ground, 0, 5, 5), -1) << "no chip below -1 reaches a map";
    EXPECT_EQ(chip(wall, 0, 5, 5), -1);
    const Bytes changes{MSG_CHANGES, 4,   1, 0, 40, 0,   1,   0,   30,  1,
                        255,         255, 3, 0, 2,  200, 255, 255, 0xFF};
    // Whether or not the parser accepts this message, no cell outside the field may change, and
    // value 200 must not become a chip.
    if (parse(client, changes) == MSG_CHANGES)
        ClientApplyChanges(ground, wall, mines, client, random);
    EXPECT_EQ(chip(ground, 0, 1, 3), -1) << "value 200 is no chip";
    EXPECT_EQ(chip(wall, 0, 1, 3), -1);
    for (int layer = 0; layer < 3; ++layer) {
        EXPECT_EQ(chip(ground, layer, 41, 1), -7);
        EXPECT_EQ(chip(wall, layer, 1, 31), -7);
    }

    // Sprites naming pictures, patterns and texts that do not exist, at extreme positions.
    Bytes sprites{MSG_SPRITES, 3, 0, 0};
    // Each entry is six bytes: the 32-bit word, then the 16-bit index, both little-endian. The
    // index holds the picture from bit 11 up and the pattern in its low 11 bits.
    const auto entry = [&](std::uint32_t word, std::uint16_t index) {
        for (int k = 0; k < 4; ++k) sprites.push_back(std::uint8_t(word >> (8 * k)));
        sprites.push_back(std::uint8_t(index));
        sprites.push_back(std::uint8_t(index >> 8));
    };
    entry(0, std::uint16_t(31 << 11));                   // picture 31 of 3
    entry(0x3FFFFFFF, std::uint16_t(2047));              // pattern 2047, far corner
    entry(0x40000000, std::uint16_t((2 << 11) | 2047));  // text 2047: beyond the table
    ASSERT_EQ(parse(client, sprites), MSG_SPRITES);
    // Painting these entries must not request text 2047, which lies outside the text table.
    TClientSprite back(&engine, client, images, false);
    paint(back);
    EXPECT_EQ(client.WaitingRequests(), 0) << "a text beyond the table is never requested";
}

}  // namespace
}  // namespace tank
