/*
 * Checks how a host turns its sprite engine and chip maps into network lists. CollectSprites sorts
 * visible, on-screen sprites into an under-wall list and an over-wall list. PrepareFullMap and
 * PrepareChanges fill the map caches and the per-frame change lists. Each test builds a TMsgServer
 * message and parses it with a fresh TMsgClient, so the checks are on what a client would receive.
 * The fixture gives the engine a 640×480 surface and two images, and clears the item grids before
 * and after every test so mine entries cannot carry over.
 */
#include "tank/game/net/NetHostFrame.h"

#include "tank/game/rules/DefineSpriteFire.h"
#include "tank/game/sprites/DefineSpriteText.h"

#include <gtest/gtest.h>
#include <QImage>

using namespace tank;

namespace {

struct HostField : testing::Test {
    TSpriteEngine engine;
    platform::dx::TDirectDrawSurface screen{640, 480};
    platform::dx::TDXImageList images;
    TMsgServer server;

    void SetUp() override {
        engine.SetSurface(&screen);
        QImage picture(64, 16, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        images.Add("zero", 16, 16).SetPicture(picture);
        images.Add("one", 16, 16).SetPicture(picture);
        ClearItemGrids();
    }
    void TearDown() override { ClearItemGrids(); }

    // Makes an image sprite owned by parent. AnimStart is what arrives as the wire Pattern, and Z
    // decides which list the sprite lands in relative to the wall sprite.
    TImageSprite* image(TSprite* parent, int x, int y, int z, int item, int pattern) {
        auto* s = new TImageSprite(parent);
        s->AssignImage(images.Items(item));
        s->X = x;
        s->Y = y;
        s->AnimStart = pattern;
        s->SetZ(z);
        return s;
    }
};

TEST_F(HostField, SpritesAreCollectedUnderAndOverTheWalls) {
    image(&engine, 10, 20, 1, 0, 2);
    // The wall sprite is the split point: the Z 1 sprite lies under it and goes to the background
    // list, while sprites collected above Z 8 go to the foreground list.
    TSprite* wall = new TSprite(&engine);
    wall->SetZ(8);
    TImageSprite* over = image(&engine, 30, 40, 10, 1, 3);
    over->Transformed = true;
    over->Width = 32;
    over->Height = 8;
    over->Angle = 64;
    over->Alpha = 128;
    TImageSprite* hidden = image(&engine, 50, 50, 11, 0, 0);
    hidden->Visible = false;
    image(hidden, 5, 5, 0, 0, 1);       // hidden with its parent
    // X 700 lies past the 640-pixel width of the surface.
    image(&engine, 700, 10, 12, 0, 0);  // off the screen
    image(over, 4, 4, 0, 0, 1);         // a child, drawn after its parent
    auto* text = new TStringSprite(&engine);
    text->AssignImage(images.Items(1));
    const std::string glyphs("\x01\x02\x03", 3);  // texts are glyph codes
    text->SetText(glyphs);
    text->X = 100;
    text->Y = 100;
    text->SetZ(13);
    auto* fire = new TFireSprite(&engine);  // fires travel as cell states
    fire->Visible = true;
    fire->AssignImage(images.Items(0));

    // Expected: one background sprite and three foreground ones (the transformed sprite, its child
    // and the text). The hidden sprite, its child, the off-screen sprite and the fire are not
    // sent.
    CollectSprites(server, engine, wall, images);
    TMsgClient client;
    const TMsgBytes m = server.BuildMessage(MSG_SPRITES);
    ASSERT_EQ(client.ParseHostMessage(m.data(), m.size()), MSG_SPRITES);
    ASSERT_EQ(client.BGSprites().size(), 1u);
    EXPECT_EQ(client.BGSprites()[0].X, 10);
    EXPECT_EQ(client.BGSprites()[0].Y, 20);
    EXPECT_EQ(client.BGSprites()[0].Pattern, 2);
    ASSERT_EQ(client.FGSprites().size(), 3u);
    const TNetSprite& big = client.FGSprites()[0];
    EXPECT_EQ(big.ImageIndex, 1);
    // A transformed sprite travels as an extended entry, which carries its size, angle and alpha.
    EXPECT_EQ(big.Extended, 1);
    EXPECT_EQ(big.ScaleX, 32);
    EXPECT_EQ(big.ScaleY, 8);
    EXPECT_EQ(big.Angle, 64);
    EXPECT_EQ(big.Alpha, 128);
    // The child's local X of 4 under a parent at X 30 gives 34.
    EXPECT_EQ(client.FGSprites()[1].X, 34);  // the child, in world position
    EXPECT_EQ(client.FGSprites()[2].IsText, 1);
    // A text sprite's Pattern is an index into the server's text table, and the three glyph bytes
    // come back unchanged.
    EXPECT_EQ(server.TableText(client.FGSprites()[2].Pattern), glyphs);
}

TEST_F(HostField, ASpriteListStopsAtItsLimit) {
    // X stays below 600, so all 250 sprites are on screen and only the limit can stop the list.
    for (int i = 0; i < 250; ++i) image(&engine, i % 600, 10, 1, 0, 0);
    // Add_BGSprite throws once past NetListLimit, so collecting has to stop at the limit instead
    // of overflowing.
    EXPECT_NO_THROW(CollectSprites(server, engine, nullptr, images));
    EXPECT_EQ(server.BGSpriteCount(), NetListLimit);
}

TEST_F(HostField, ChangedCellsAndCellStatesGoOutOnce) {
    TChipsSprite ground(&engine), wall(&engine);
    for (TChipsSprite* map : {&ground, &wall}) {
        map->SetMapSize(42, 32, 1);
        map->FillChips(-1);
    }
    ground.SetChip(3, 4, 2);
    PrepareFullMap(server, ground, wall);
    // The caches are column-major with 30 cells per column and 1-based chips, so column 3, row 4
    // lands at index (3−1)·30 + (4−1) = 63.
    EXPECT_EQ(server.GetMapCache1()[(3 - 1) * 30 + (4 - 1)], 2);
    // A cell filled with -1 is cached as 255.
    EXPECT_EQ(server.GetMapCache2()[0], 255);

    wall.SetChip(40, 30, 20);
    ground.SetChip(3, 4, -1);
    auto* mine = new TMineSprite(&engine);
    mine->Level = 2;
    mine->Visible = true;
    mine->Alpha = 255;
    SetMineGridAt(5, 6, mine);
    // 0x38 | (2 << 6) = 0xB8, with the mine's level in the top two bits.
    EXPECT_EQ(EncodeCellState(5, 6), 0x38 | (2 << 6));
    PrepareChanges(server, ground, wall, nullptr);
    // Two map changes (the ground cell cleared and the wall cell set) and one fire change for the
    // mine's cell.
    EXPECT_EQ(server.MapChangeCount(), 2);
    EXPECT_EQ(server.FireChangeCount(), 1);
    TMsgClient client;
    const TMsgBytes m = server.BuildMessage(MSG_CHANGES);
    ASSERT_EQ(client.ParseHostMessage(m.data(), m.size()), MSG_CHANGES);
    // Coordinates go out zero-based: ground (3,4) cleared becomes {2,3,255} and wall (40,30)
    // becomes {39,29,20}. The mine at (5,6) becomes {4,5,0xB8}.
    EXPECT_EQ(client.MapChanges(), (std::vector<TNetEntry>{{2, 3, 255}, {39, 29, 20}}));
    EXPECT_EQ(client.FireChanges(), (std::vector<TNetEntry>{{4, 5, 0xB8}}));
    // Nothing changed since: nothing to send.
    PrepareChanges(server, ground, wall, nullptr);
    EXPECT_TRUE(server.BuildMessage(MSG_CHANGES).empty());
    mine->Visible = false;
    // Hiding the mine takes 0x30 off its state, so 0xB8 becomes 0x88.
    EXPECT_EQ(EncodeCellState(5, 6), 0x08 | (2 << 6));
    // Removes the grid's pointer to the mine before the fixture's engine frees the sprite.
    SetMineGridAt(5, 6, nullptr);
}

}  // namespace
