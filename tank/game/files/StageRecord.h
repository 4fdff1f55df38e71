#pragma once
// A record of "Stage.Dat": 6000 bytes, record 0 the attract stage, then the stages in play order.
// The game reads the records and the data generator writes them.
//
//   0     name: a length byte and up to 63 characters
//   64    background picture under "Map/", as the name
//   128   back colour $00BBGGRR (32 bits)
//   132   two flag bytes
//   144   24 enemy counts by kind, then 8 reserved counts (16 bits each)
//   208   most enemies on the field at once, 210 mask of difficulties that skip the record
//   212   hidden power-ups
//   224   curtain picture, as the name
//   1200  ground chips, then at 3600 wall chips: 16 bits each, column-major, -1 empty
// Numbers are little-endian; every byte not named here is 0.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tank {

inline constexpr int StageRecordSize = 6000;
inline constexpr int StageColumns = 40;
inline constexpr int StageRows = 30;
// A short string's field holds a length byte and at most this many characters.
inline constexpr int StageTextLength = 63;

struct TStageRecord {
    std::string Name;  // GBK bytes
    std::string BackPicture;
    std::string CurtainPicture;
    std::uint32_t BackColor = 0;
    std::uint8_t FlagA = 0;
    std::uint8_t FlagB = 0;
    std::array<std::uint16_t, 24> EnemyCounts{};
    std::array<std::uint16_t, 8> ReservedCounts{};
    std::uint16_t MaxEnemies = 0;
    std::uint16_t SkipMask = 0;
    std::uint8_t HiddenBonuses = 0;
    // Column-major as in the file: cell (c, r) at 30 * (c - 1) + (r - 1).
    std::array<std::int16_t, StageColumns * StageRows> Ground{};
    std::array<std::int16_t, StageColumns * StageRows> Wall{};

    int GroundAt(int col, int row) const { return Ground[layerIndex(col, row)]; }
    int WallAt(int col, int row) const { return Wall[layerIndex(col, row)]; }
    static std::size_t layerIndex(int col, int row) {
        return std::size_t(StageRows * (col - 1) + (row - 1));
    }
    bool operator==(const TStageRecord&) const = default;
};

using TStageRecordBytes = std::array<std::uint8_t, StageRecordSize>;

// A length byte beyond its field is cut to the field; picture names that would leave the
// picture folder come back empty (no picture).
TStageRecord DecodeStageRecord(std::span<const std::uint8_t, StageRecordSize> data);
// Texts longer than their field are cut to it.
TStageRecordBytes EncodeStageRecord(const TStageRecord& record);
// Name as a file under "Map/": cut to 63 characters; empty when it is absolute or climbs out.
std::string StagePictureName(std::string_view name);

}  // namespace tank
