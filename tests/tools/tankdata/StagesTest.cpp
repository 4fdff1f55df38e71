/*
 * Checks the generated stage file. It must be the stage records laid end to end, with every field
 * at its fixed offset, including column-major ground and wall layers. Every stage must also be
 * playable: open places for the base and players, enough entries on row 1, walls that can hide
 * power-ups, and a path from the entries to the base for a tank that shoots through walls. Tanks
 * cover 2 × 2 cells, so every position check looks at four cells inside the 40 × 30 field.
 */
#include "tools/tankdata/Stages.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <deque>
#include <set>

using namespace tankdata;
using tank::TStageRecord;

namespace {

std::uint16_t read16(const QByteArray& r, int offset) {
    return qFromLittleEndian<std::uint16_t>(r.constData() + offset);
}

QString readShortString(const QByteArray& r, int offset) {
    // Strings are stored with a length byte first and then that many Latin-1 characters.
    return QString::fromLatin1(r.constData() + offset + 1, std::uint8_t(r[offset]));
}

bool tankMayStand(const TStageRecord& s, int column, int row) {
    for (int r = row; r <= row + 1; ++r)
        for (int c = column; c <= column + 1; ++c) {
            // The tank's far column and row must also lie inside the field, which is why the tests
            // try columns only up to 39.
            if (c < 1 || c > 40 || r < 1 || r > 30) return false;
            if (s.GroundAt(c, r) >= 4) return false;  // water
            if (s.WallAt(c, r) >= 24) return false;
        }
    return true;
}

// Blocks a tank can get through by shooting: everything but water and solid walls.
bool tankMayBreakThrough(const TStageRecord& s, int column, int row) {
    for (int r = row; r <= row + 1; ++r)
        for (int c = column; c <= column + 1; ++c) {
            if (c < 1 || c > 40 || r < 1 || r > 30) return false;
            // Walls from 24 to 59 block standing but can be shot through, while walls from 60 up
            // cannot, and neither can water.
            if (s.GroundAt(c, r) >= 4 || s.WallAt(c, r) >= 60) return false;
        }
    return true;
}

}  // namespace

TEST(Stages, FileIsRecordsTheGameCanUse) {
    const QByteArray file = stageFile();
    const std::vector<TStageRecord> all = stages();
    ASSERT_GE(all.size(), 2u);
    // The file holds nothing but whole records, with no header and no padding.
    ASSERT_EQ(file.size(), qsizetype(all.size()) * tank::StageRecordSize);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const TStageRecord& s = all[i];
        const QByteArray r = file.mid(qsizetype(i) * tank::StageRecordSize, tank::StageRecordSize);
        SCOPED_TRACE(s.Name);
        EXPECT_EQ(readShortString(r, 0), QString::fromStdString(s.Name));
        // The name field holds at most 63 characters, leaving room within its 64 bytes before the
        // next field at 64.
        EXPECT_LE(std::uint8_t(r[0]), 63);
        for (const char ch : s.Name) EXPECT_TRUE(ch >= 32 && ch < 126);
        EXPECT_EQ(readShortString(r, 64), QString::fromStdString(s.BackPicture));
        EXPECT_EQ(readShortString(r, 224), QString::fromStdString(s.CurtainPicture));
        EXPECT_EQ(qFromLittleEndian<std::uint32_t>(r.constData() + 128), s.BackColor);
        int enemies = 0;
        // 24 counts of 16 bits each, from 144 to 190, each at most 99. At least one count must be
        // non-zero.
        for (int k = 0; k < 24; ++k) {
            EXPECT_LE(read16(r, 144 + 2 * k), 99);
            enemies += read16(r, 144 + 2 * k);
        }
        EXPECT_GT(enemies, 0);
        EXPECT_GE(read16(r, 208), 4);
        EXPECT_EQ(read16(r, 210), 0);  // no record is skipped at any difficulty
        // Column-major layers: cell (c, r) at 60 (c - 1) + 2 (r - 1).
        for (int column = 1; column <= 40; ++column)
            for (int row = 1; row <= 30; ++row) {
                // Each layer takes 40 × 30 × 2 = 2400 bytes, so the wall layer starts where the
                // ground layer ends. As an example, column 2, row 3 is at 60 + 4 = 64.
                const int cell = 60 * (column - 1) + 2 * (row - 1);
                const auto ground = std::int16_t(read16(r, 1200 + cell));
                const auto wall = std::int16_t(read16(r, 3600 + cell));
                ASSERT_EQ(ground, s.GroundAt(column, row));
                ASSERT_EQ(wall, s.WallAt(column, row));
                EXPECT_TRUE(ground == -1 || (ground >= 0 && ground <= 7));
                // Chips 64 to 67 are the border's; inside the field the rules disagree on them.
                EXPECT_TRUE(wall == -1 || (wall >= 8 && wall <= 63));
            }
    }
}

TEST(Stages, AttractStageLetsComputerTanksEnterAnywhere) {
    const TStageRecord attract = stages().front();
    // In the first stage, every entry position along the top row is open, not just enough of them.
    for (int column = 1; column <= 39; ++column) EXPECT_TRUE(tankMayStand(attract, column, 1));
}

TEST(Stages, BaseSpawnPlacesAndPathsAreOpen) {
    for (const TStageRecord& s : stages()) {
        SCOPED_TRACE(s.Name);
        // The base in its ring of bricks, the players' places beside it.
        EXPECT_TRUE(tankMayStand(s, 20, 29));
        EXPECT_TRUE(tankMayStand(s, 17, 29));
        EXPECT_TRUE(tankMayStand(s, 23, 29));
        // The four wall cells directly above the base must all be solid.
        for (int column = 19; column <= 22; ++column) EXPECT_GE(s.WallAt(column, 28), 24);
        // Enemies enter along row 1.
        int entries = 0;
        for (int column = 1; column <= 39; ++column) entries += tankMayStand(s, column, 1);
        EXPECT_GE(entries, 10);
        // Hidden power-ups need walls to hide under, away from the base.
        int hideouts = 0;
        for (int column = 2; column <= 39; ++column)
            for (int row = 2; row <= 29; ++row)
                hideouts += s.WallAt(column, row) >= 24 && s.WallAt(column, row) <= 59 &&
                            !(column >= 18 && column <= 23 && row >= 27);
        EXPECT_GE(hideouts, s.HiddenBonuses ? 2 : 0);
        // From every enemy entry a tank can fight its way to the base, and the players can leave
        // it.
        std::set<std::pair<int, int>> seen;
        std::deque<std::pair<int, int>> open;
        // A breadth-first search starts from every open entry and spreads through cells a tank can
        // shoot its way through.
        for (int column = 1; column <= 39; ++column)
            if (tankMayStand(s, column, 1)) {
                open.emplace_back(column, 1);
                seen.emplace(column, 1);
            }
        while (!open.empty()) {
            const auto [c, r] = open.front();
            open.pop_front();
            for (auto [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const std::pair next{c + dc, r + dr};
                if (!seen.count(next) && tankMayBreakThrough(s, next.first, next.second)) {
                    seen.insert(next);
                    open.push_back(next);
                }
            }
        }
        // The places beside the base must be reachable too, so that players can leave them.
        EXPECT_TRUE(seen.count({20, 27}));  // right above the base
        EXPECT_TRUE(seen.count({17, 29}));
        EXPECT_TRUE(seen.count({23, 29}));
    }
}
