// Contacts as a depth-first walk of the whole tree finds them, measuring each sprite when it
// gets there: the engine must find the same contacts, in the same order, however the sprites
// moved before and whatever the contacts themselves change.

#include "tank/game/sprites/DXSprite.h"
#include "tank/game/rules/DefineSpriteCookie.h"
#include "tank/game/rules/DefineSpriteTank.h"
#include "tank/game/sprites/DefineSpriteText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tank;

namespace {

// The walk itself: every sprite of the tree in turn, children after their parent, the count of
// each child list taken before its loop.
class TReferenceWalk {
public:
    int Run(TSpriteEngine& engine, TSprite* tested) {
        if (!tested->Engine || tested->Dead || !tested->Collidable) return 0;
        tested_ = tested;
        rect_ = tested->GetWorldBounds();
        const int count = engine.Count();
        for (int i = 0; i < count && i < engine.Count(); ++i) visit(engine.Items(i));
        return contacts_;
    }

private:
    void visit(TSprite* s) {
        if (!s->Collidable || s->Dead) return;
        if (s != tested_ && RectsOverlap(s->GetWorldBounds(), rect_) && tested_->Overlaps(s) &&
            s->Overlaps(tested_)) {
            ++contacts_;
            tested_->HandleContact(s, done_);
            if (tested_->Dead || !tested_->Collidable) done_ = true;
        }
        if (done_) return;
        const int count = s->Count();
        for (int i = 0; i < count && i < s->Count(); ++i) visit(s->Items(i));
    }

    TSprite* tested_ = nullptr;
    TRect rect_;
    bool done_ = false;
    int contacts_ = 0;
};

struct TWorld;

// A sprite whose Overlaps and HandleContact write down what they were asked and then change
// the world as the world's random numbers say.
class TScriptSprite : public TImageSprite {
public:
    TScriptSprite(TSprite* parent, TWorld& world, int id);
    ~TScriptSprite() override;
    bool Overlaps(TSprite* other) override;
    void HandleContact(TSprite* other, bool& done) override;

    TWorld& world_;
    const int Id;
};

// Sprites at random places, some of them far off or wide, nested up to three deep. Two worlds
// made from one seed stay alike as long as they are asked the same.
struct TWorld {
public:
    explicit TWorld(std::uint32_t seed) : Random(seed) {
        for (int i = 0; i < 60; ++i) spawn();
    }

    void spawn() {
        TSprite* parent = &Engine;
        if (!Sprites.empty() && draw(3) == 0) parent = any();
        place(new TScriptSprite(parent, *this, Made++));
    }

    void place(TSprite* s) {
        const bool local = s->Parent != &Engine;
        s->X = draw(10) == 0 ? draw(4000) - 2000 : draw(local ? 60 : 240) - (local ? 30 : 20);
        s->Y = draw(10) == 0 ? draw(4000) - 2000 : draw(local ? 60 : 240) - (local ? 30 : 20);
        const bool wide = draw(12) == 0;
        s->Width = wide ? 200 + draw(600) : draw(40);
        s->Height = wide ? 200 + draw(400) : draw(40);
    }

    // Whatever a contact may do: move, grow, kill or hide a sprite, make a new one, end the
    // descent.
    void act(TScriptSprite& self, TSprite* other, bool* done) {
        switch (draw(done ? 12 : 9)) {
            case 0:
                place(any());
                break;
            case 1:
                other->Kill();
                break;
            case 2:
                self.Kill();
                break;
            case 3:
                any()->Collidable = draw(2) == 0;
                break;
            case 4:
                spawn();
                break;
            case 5:
                any()->Width = draw(80);
                break;
            case 9:
            case 10:
                *done = true;
                break;
            default:
                break;
        }
    }

    TSprite* any() { return Sprites[draw(int(Sprites.size()))]; }
    int draw(int range) { return std::uniform_int_distribution<int>(0, range - 1)(Random); }

    std::mt19937 Random;
    int Made = 0;
    // The sprites alive, in the order they were made.
    std::vector<TScriptSprite*> Sprites;
    std::vector<std::string> Log;
    TSpriteEngine Engine;
};

TScriptSprite::TScriptSprite(TSprite* parent, TWorld& world, int id)
    : TImageSprite(parent), world_(world), Id(id) {
    world_.Sprites.push_back(this);
}

TScriptSprite::~TScriptSprite() {
    std::erase(world_.Sprites, this);
}

bool TScriptSprite::Overlaps(TSprite* other) {
    const auto* o = dynamic_cast<TScriptSprite*>(other);
    world_.Log.push_back("overlaps " + std::to_string(Id) + " " + std::to_string(o->Id));
    if (world_.draw(4) == 0) world_.act(*this, other, nullptr);
    return world_.draw(5) != 0;
}

void TScriptSprite::HandleContact(TSprite* other, bool& done) {
    const auto* o = dynamic_cast<TScriptSprite*>(other);
    world_.Log.push_back("contact " + std::to_string(Id) + " " + std::to_string(o->Id));
    world_.act(*this, other, &done);
}

}  // namespace

TEST(Contacts, ComeInTheWalkOrderWhateverTheContactsChange) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        TWorld engine(seed);
        TWorld reference(seed);
        std::mt19937 rounds(seed);
        const auto draw = [&](int range) {
            return std::uniform_int_distribution<int>(0, range - 1)(rounds);
        };
        for (int round = 0; round < 150; ++round) {
            // Between the tests the sprites move as the game's own code moves them.
            if (draw(3) == 0) {
                engine.place(engine.any());
                reference.place(reference.any());
            }
            if (draw(20) == 0) {
                engine.Engine.FreeDead();
                reference.Engine.FreeDead();
            }
            const int tested = draw(engine.Engine.Count());
            const int found = engine.Engine.Items(tested)->Collide();
            const int walked =
                TReferenceWalk().Run(reference.Engine, reference.Engine.Items(tested));
            ASSERT_EQ(engine.Log, reference.Log) << "seed " << seed << ", round " << round;
            ASSERT_EQ(found, walked) << "seed " << seed << ", round " << round;
        }
    }
}

namespace {

class ProbeSprite : public TImageSprite {
public:
    using TImageSprite::TImageSprite;
    void HandleContact(TSprite* other, bool&) override { contacts.push_back(other); }
    std::vector<TSprite*> contacts;
};

}  // namespace

// Each case places a sprite clear of the tested one, lets the engine look once, and then
// changes one value its bounds are measured from so that the two overlap.
TEST(Contacts, FollowEveryValueABoundsMeasureReads) {
    struct Case {
        const char* name;
        std::function<TSprite*(TSpriteEngine&)> make;
        std::function<void(TSprite*)> change;
    };
    const auto image = [](TSpriteEngine& e, int x, int y, int w, int h) {
        auto* s = new TImageSprite(&e);
        s->X = x;
        s->Y = y;
        s->Width = w;
        s->Height = h;
        return s;
    };
    const Case cases[] = {
        {"X", [&](TSpriteEngine& e) { return image(e, 100, 0, 32, 32); },
         [](TSprite* s) { s->X = 10; }},
        {"Y", [&](TSpriteEngine& e) { return image(e, 0, 100, 32, 32); },
         [](TSprite* s) { s->Y -= 90; }},
        {"Width", [&](TSpriteEngine& e) { return image(e, -50, 0, 20, 32); },
         [](TSprite* s) { s->Width = 60; }},
        {"Height", [&](TSpriteEngine& e) { return image(e, 0, -50, 32, 20); },
         [](TSprite* s) { s->Height *= 3; }},
        {"parent's place",
         [&](TSpriteEngine& e) {
             TSprite* parent = image(e, 300, 300, 0, 0);  // meets nothing itself
             auto* child = new TImageSprite(parent);
             child->Width = child->Height = 16;
             return parent;
         },
         [](TSprite* parent) { parent->X = 0, parent->Y = 0; }},
        {"angle of a transformed sprite",
         [&](TSpriteEngine& e) {
             auto* s = image(e, 40, -16, 4, 64);
             s->Transformed = true;
             return s;
         },
         [](TSprite* s) { s->Angle = 64; }},
        {"transformed",
         [&](TSpriteEngine& e) {
             auto* s = image(e, 40, -16, 4, 64);
             s->Angle = 64;
             return s;
         },
         [](TSprite* s) { static_cast<TImageSprite*>(s)->Transformed = true; }},
        {"tank's shield",
         [](TSpriteEngine& e) {
             auto* tank = new TTankSprite(&e);
             tank->X = 36;
             tank->Width = tank->Height = 32;
             return tank;
         },
         [](TSprite* s) { static_cast<TTankSprite*>(s)->Invulnerable = true; }},
        {"base's guard",
         [](TSpriteEngine& e) {
             auto* base = new TFlagSprite(&e);
             base->X = 36;
             base->Width = base->Height = 32;
             return base;
         },
         [](TSprite* s) { static_cast<TFlagSprite*>(s)->GuardTime = 500; }},
        {"text",
         [](TSpriteEngine& e) {
             auto* text = new TStringSprite(&e);
             text->SetGlyphCount(128);
             text->Width = 12;
             text->Height = 24;
             text->X = -40;
             text->SetText("A");
             return text;
         },
         [](TSprite* s) { static_cast<TStringSprite*>(s)->SetText("AAAAAA"); }},
        {"text placed in the world",
         [&](TSpriteEngine& e) {
             TSprite* parent = image(e, 200, 200, 0, 0);
             auto* text = new TStringSprite(parent);
             text->SetGlyphCount(128);
             text->Width = 12;
             text->Height = 24;
             text->SetText("A");
             text->UseWorldPosition = true;
             return parent;
         },
         [](TSprite* parent) {
             static_cast<TStringSprite*>(parent->Items(0))->UseWorldPosition = false;
         }},
    };
    for (const Case& c : cases) {
        TSpriteEngine engine;
        auto* tested = new ProbeSprite(&engine);
        tested->Width = tested->Height = 32;
        TSprite* other = c.make(engine);
        EXPECT_EQ(tested->Collide(), 0) << c.name;
        c.change(other);
        EXPECT_GT(tested->Collide(), 0) << c.name;
        EXPECT_EQ(TReferenceWalk().Run(engine, tested), tested->Collide()) << c.name;
    }
}
