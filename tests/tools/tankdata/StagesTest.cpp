#include "tools/tankdata/Stages.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <deque>
#include <set>

using namespace tankdata;

namespace {

std::uint16_t read16(const QByteArray& r, int offset) {
    return qFromLittleEndian<std::uint16_t>(r.constData() + offset);
}

QString readShortString(const QByteArray& r, int offset) {
    return QString::fromLatin1(r.constData() + offset + 1, std::uint8_t(r[offset]));
}

bool tankMayStand(const Stage& s, int column, int row) {
    for (int r = row; r <= row + 1; ++r)
        for (int c = column; c <= column + 1; ++c) {
            if (c < 1 || c > 40 || r < 1 || r > 30) return false;
            if (s.groundAt(c, r) >= 4) return false;  // water
            if (s.wallAt(c, r) >= 24) return false;
        }
    return true;
}

// Blocks a tank can get through by shooting: everything but water and solid walls.
bool tankMayBreakThrough(const Stage& s, int column, int row) {
    for (int r = row; r <= row + 1; ++r)
        for (int c = column; c <= column + 1; ++c) {
            if (c < 1 || c > 40 || r < 1 || r > 30) return false;
            if (s.groundAt(c, r) >= 4 || s.wallAt(c, r) >= 60) return false;
        }
    return true;
}

}  // namespace

TEST(Stages, FileIsRecordsTheGameCanUse) {
    const QByteArray file = stageFile();
    const std::vector<Stage> all = stages();
    ASSERT_GE(all.size(), 2u);
    ASSERT_EQ(file.size(), qsizetype(all.size()) * kStageRecordSize);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Stage& s = all[i];
        const QByteArray r = file.mid(qsizetype(i) * kStageRecordSize, kStageRecordSize);
        SCOPED_TRACE(s.name.toStdString());
        EXPECT_EQ(readShortString(r, 0), s.name);
        EXPECT_LE(std::uint8_t(r[0]), 63);
        for (QChar ch : s.name) EXPECT_TRUE(ch.unicode() >= 32 && ch.unicode() < 126);
        EXPECT_EQ(readShortString(r, 64), s.backPicture);
        EXPECT_EQ(readShortString(r, 224), s.curtainPicture);
        EXPECT_EQ(qFromLittleEndian<std::uint32_t>(r.constData() + 128), s.backColour);
        int enemies = 0;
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
                const int cell = 60 * (column - 1) + 2 * (row - 1);
                const auto ground = std::int16_t(read16(r, 1200 + cell));
                const auto wall = std::int16_t(read16(r, 3600 + cell));
                ASSERT_EQ(ground, s.groundAt(column, row));
                ASSERT_EQ(wall, s.wallAt(column, row));
                EXPECT_TRUE(ground == -1 || (ground >= 0 && ground <= 7));
                // Chips 64 to 67 are the border's; inside the field the rules disagree on them.
                EXPECT_TRUE(wall == -1 || (wall >= 8 && wall <= 63));
            }
    }
}

TEST(Stages, AttractStageLetsComputerTanksEnterAnywhere) {
    const Stage attract = stages().front();
    for (int column = 1; column <= 39; ++column) EXPECT_TRUE(tankMayStand(attract, column, 1));
}

TEST(Stages, BaseSpawnPlacesAndPathsAreOpen) {
    for (const Stage& s : stages()) {
        SCOPED_TRACE(s.name.toStdString());
        // The base in its ring of bricks, the players' places beside it.
        EXPECT_TRUE(tankMayStand(s, 20, 29));
        EXPECT_TRUE(tankMayStand(s, 17, 29));
        EXPECT_TRUE(tankMayStand(s, 23, 29));
        for (int column = 19; column <= 22; ++column) EXPECT_GE(s.wallAt(column, 28), 24);
        // Enemies enter along row 1.
        int entries = 0;
        for (int column = 1; column <= 39; ++column) entries += tankMayStand(s, column, 1);
        EXPECT_GE(entries, 10);
        // Hidden power-ups need walls to hide under, away from the base.
        int hideouts = 0;
        for (int column = 2; column <= 39; ++column)
            for (int row = 2; row <= 29; ++row)
                hideouts += s.wallAt(column, row) >= 24 && s.wallAt(column, row) <= 59 &&
                            !(column >= 18 && column <= 23 && row >= 27);
        EXPECT_GE(hideouts, s.hiddenBonuses ? 2 : 0);
        // From every enemy entry a tank can fight its way to the base, and the players can leave
        // it.
        std::set<std::pair<int, int>> seen;
        std::deque<std::pair<int, int>> open;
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
        EXPECT_TRUE(seen.count({20, 27}));  // right above the base
        EXPECT_TRUE(seen.count({17, 29}));
        EXPECT_TRUE(seen.count({23, 29}));
    }
}
