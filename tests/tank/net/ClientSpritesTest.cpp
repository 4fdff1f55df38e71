#include "tank/game/ClientSprites.h"

#include <gtest/gtest.h>
#include <QImage>

using namespace tank;

namespace {

struct ClientField : testing::Test {
    TSpriteEngine engine;
    TChipsSprite* ground = new TChipsSprite(&engine);
    TChipsSprite* wall = new TChipsSprite(&engine);
    TMineClient* mines = new TMineClient(&engine);
    TRandom random{5};

    void SetUp() override {
        for (TChipsSprite* map : {ground, wall}) {
            map->SetMapSize(42, 32, 1);
            map->FillChips(-1);
        }
    }
};

TEST_F(ClientField, CellStatesBecomeFiresAndMines) {
    struct Case {
        std::uint8_t state;
        int groundLow, wallLow;  // first chip of the fire's group, -1 none
        int level, alpha;        // the mine, level -1 none
    };
    const Case cases[] = {
        {0x4C, -1, 0, 1, 0},    // neutral fire, hidden level-1 mine
        {0x3A, 8, -1, 0, 255},  // enemies' fire, opaque level-0 mine
        {0x01, 16, -1, -1, 0},  // players' fire
        {0x03, 8, -1, -1, 0},   // the enemies' fire is the one shown
        {0xD0, -1, -1, 3, 64},  // half-visible level-3 mine
        {0x00, -1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        DecodeCellState(7, 9, c.state, *ground, *wall, *mines, random);
        const int g = ground->GetChip(7, 9), w = wall->GetChip(7, 9);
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
        EXPECT_EQ(mines->GetMineLevel(7, 9), c.level) << int(c.state);
        if (c.level >= 0) {
            EXPECT_EQ(mines->GetMineAlpha(7, 9), c.alpha) << int(c.state);
        }
    }
    // Cells outside the field change nothing.
    for (auto [col, row] : {std::pair{0, 5}, {41, 5}, {5, 0}, {5, 31}, {-3, 200}}) {
        DecodeCellState(col, row, 0xFF, *ground, *wall, *mines, random);
        EXPECT_EQ(mines->GetMineLevel(col, row), -1);
        EXPECT_EQ(ground->GetChip(col, row), -1);
    }
}

TEST_F(ClientField, MinesAnimateByTheirLevel) {
    mines->SetMineLevel(3, 3, 2);
    mines->SetMineLevel(4, 4, 3);
    for (int i = 0; i < 40; ++i) mines->Advance(10);    // 400 time units
    EXPECT_EQ(mines->GetMinePattern(3, 3), 3 + 2 * 4);  // a level-2 mine stops at frame 3
    // A level-3 mine ran 0 to 2 in 300 units, then 100 more at the fast speed.
    EXPECT_EQ(mines->GetMinePattern(4, 4), 3 + 12);
    for (int i = 0; i < 250; ++i) mines->Advance(10);  // 2500 units more: past 8, back into 4..7
    const int frame = mines->GetMinePattern(4, 4) - 12;
    EXPECT_TRUE(frame >= 4 && frame <= 7) << frame;
    mines->SetMineLevel(4, 4, -1);
    mines->SetMineLevel(4, 4, 3);
    EXPECT_EQ(mines->GetMinePattern(4, 4), 12);
    mines->Reset();
    EXPECT_EQ(mines->GetMineLevel(3, 3), -1);
}

TEST_F(ClientField, MinesAtTheEdgeAreDrawnHalfOff) {
    platform::dx::TDirectDrawSurface screen(640, 480);
    engine.SetSurface(&screen);
    platform::dx::TPictureCollectionItem picture;
    QImage image(16 * 16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    picture.SetPicture(image);
    picture.SetPatternWidth(16);
    picture.SetPatternHeight(16);
    mines->MineImage = &picture;
    DecodeCellState(40, 30, 0x38, *ground, *wall, *mines, random);  // opaque level-0 mine
    DecodeCellState(1, 1, 0x08, *ground, *wall, *mines, random);    // hidden: not drawn
    mines->Paint();
    EXPECT_EQ(screen.Image().pixel(639, 479), QColor(Qt::red).rgb());
    EXPECT_EQ(screen.Image().pixel(632, 472), QColor(Qt::red).rgb());
    EXPECT_NE(screen.Image().pixel(631, 471), QColor(Qt::red).rgb());
    EXPECT_NE(screen.Image().pixel(10, 10), QColor(Qt::red).rgb());
}

}  // namespace

namespace {

TEST(ClientSprite, DrawsTheHostsEntries) {
    TSpriteEngine engine;
    platform::dx::TDirectDrawSurface screen(640, 480);
    engine.SetSurface(&screen);
    platform::dx::TDXImageList images;
    QImage picture(32, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    images.Add("red", 16, 16).SetPicture(picture);
    TMsgClient client;
    TClientSprite* back = new TClientSprite(&engine, client, images, false);
    TClientSprite* front = new TClientSprite(&engine, client, images, true);

    TMsgServer host;
    TNetSprite plain;
    plain.X = 10;
    plain.Y = 10;
    TNetSprite wide = plain;
    wide.X = 100;
    wide.Extended = 1;
    wide.ScaleX = 32;
    wide.ScaleY = 16;
    wide.Angle = 0;
    wide.Alpha = 255;
    TNetSprite missing = plain;
    missing.X = 300;
    missing.ImageIndex = 5;  // no such picture
    TNetSprite text = plain;
    text.X = 400;
    text.IsText = 1;
    text.Pattern = 7;
    host.Add_BGSprite(plain);
    host.Add_FGSprite(wide);
    host.Add_FGSprite(missing);
    host.Add_FGSprite(text);
    const TMsgBytes m = host.BuildMessage(MSG_SPRITES);
    ASSERT_EQ(client.ParseHostMessage(m.data(), m.size()), MSG_SPRITES);

    back->Paint();
    front->Paint();
    const QRgb red = QColor(Qt::red).rgb();
    EXPECT_EQ(screen.Image().pixel(10, 10), red);
    EXPECT_EQ(screen.Image().pixel(25, 25), red);
    EXPECT_NE(screen.Image().pixel(26, 10), red);
    // Twice as wide as its pattern.
    EXPECT_EQ(screen.Image().pixel(131, 10), red);
    EXPECT_NE(screen.Image().pixel(132, 10), red);
    EXPECT_NE(screen.Image().pixel(300, 10), red);
    // The unknown text drew nothing and is asked for once.
    EXPECT_NE(screen.Image().pixel(400, 10), red);
    EXPECT_EQ(client.WaitingRequests(), 1);
}

}  // namespace
