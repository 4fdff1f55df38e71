#pragma once
// "Stage.Dat": fixed 6000-byte stage records, record 0 the attract stage, then the stages in play
// order.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tankdata {

inline constexpr int kStageRecordSize = 6000;
inline constexpr int kFieldColumns = 40;
inline constexpr int kFieldRows = 30;

struct Stage {
    QString name;  // ASCII: the fonts draw no other characters
    QString backPicture;
    QString curtainPicture;
    std::uint32_t backColour = 0;  // $00BBGGRR
    std::array<std::uint16_t, 24> enemyCounts{};
    std::uint16_t maxEnemies = 4;
    std::uint16_t skipMask = 0;
    std::uint8_t hiddenBonuses = 0;
    // Chips of cells (1, 1) .. (40, 30), index (row - 1) * 40 + (column - 1); -1 empty.
    std::array<std::int16_t, kFieldColumns * kFieldRows> ground{};
    std::array<std::int16_t, kFieldColumns * kFieldRows> wall{};

    std::int16_t groundAt(int column, int row) const {
        return ground[std::size_t((row - 1) * kFieldColumns + column - 1)];
    }
    std::int16_t wallAt(int column, int row) const {
        return wall[std::size_t((row - 1) * kFieldColumns + column - 1)];
    }
};

std::vector<Stage> stages();
QByteArray stageRecord(const Stage& stage);
QByteArray stageFile();

}  // namespace tankdata
