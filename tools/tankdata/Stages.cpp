/*
 * Builds the stage records from compact text designs. designs() holds the table, and build()
 * expands each design into a tank::TStageRecord: chipOf turns each letter into a layer and chip
 * number, and setCell stores it. build() then clears the base and entry areas and puts a brick
 * ring around the base. stages() keeps table order, so record 0 is the attract stage, and
 * stageFile writes the encoded records back to back.
 */
#include "tools/tankdata/Stages.h"

#include <stdexcept>
#include <utility>

namespace tankdata {

namespace {

// Record 0 is the attract stage: its top rows stay open so computer tanks can enter anywhere.
// A stage is drawn as 15 rows of 10 blocks, each block 2 x 2 cells, mirrored to the right half.
//   .  open ground        B  brick          S  steel           C  concrete (strong shots only)
//   F  force field (solid) W  water         I  ice
//   G  grass              P  flowering bush A  autumn bush
struct Design {
    const char* name;
    const char* back;
    const char* curtain;
    std::uint32_t colour;
    std::uint16_t maxEnemies;
    // The enemy kinds this design names are set from its list; kinds it leaves out keep whatever
    // value a fresh TStageRecord holds.
    std::uint8_t hiddenBonuses;
    std::vector<std::pair<int, int>> enemies;  // (kind index, count)
    // Each string is the left half of a block row and must be exactly 10 characters long.
    std::array<const char*, 15> rows;
};

const std::vector<Design>& designs() {
    // The table is built once, on first call; its order is the order of the records in the file.
    static const std::vector<Design> list{
        {"Proving Ground",
         "Grass.jpg",
         "",
         0x183020,
         6,
         0,
         {{0, 6}, {2, 4}, {4, 4}, {8, 3}, {12, 2}, {16, 2}, {20, 3}, {1, 2}, {5, 2}},
         {"..........", ".BB..BB...", ".BB..BB...", ".BB..BB.SS", ".BB.......", "......GGG.",
          "SS....GGG.", "......GGG.", ".BB.......", ".BB..BBBB.", ".BB..B....", "..........",
          "GG..BB....", "GG..BB....", ".........."}},
        {"Green Valley",
         "Grass.jpg",
         "Curtain1.jpg",
         0x183020,
         4,
         3,
         {{0, 8}, {1, 2}, {2, 4}, {3, 1}, {4, 2}},
         {"..........", ".BB..BB..B", ".BB..BB..B", ".BB..BB...", "....GGG...", "BB..GGG.SS",
          "....GGG...", ".BB.....BB", ".BB.BBBB..", ".BB.B..B..", "....B..B..", "GG........",
          "GG.BB..BB.", "...BB.....", "...BB....."}},
        {"Frozen Lake",
         "Snow.jpg",
         "Curtain2.jpg",
         0x604838,
         5,
         3,
         {{0, 6}, {1, 2}, {2, 4}, {4, 3}, {5, 1}, {20, 2}, {3, 1}},
         {"..........", "..BBB.....", "..B....III", "..B.IIIIII", "....IIWWWW", "SS..IIWWWW",
          "....IIWWWW", "..B.IIIIII", "..B....III", "..BBB.....", ".....BB...", "GG..BBBB..",
          "GG..B..B..", "..........", ".........."}},
        {"Iron Walls",
         "Desert.jpg",
         "Curtain3.jpg",
         0x305060,
         6,
         3,
         {{0, 4}, {2, 4}, {3, 1}, {4, 3}, {5, 1}, {8, 2}, {12, 2}, {13, 1}},
         {"..........", ".SS..SS...", ".S....S..B", ".S.BB.S..B", ".S.BB.S...", ".SS..SS...",
          "........SS", "BB..BB....", "BB..BB..BB", "....SS..BB", "..........", "SS.BB.SS..",
          "...BB.....", "..........", ".........."}},
        {"Autumn Woods",
         "Grass.jpg",
         "Curtain1.jpg",
         0x183020,
         6,
         3,
         {{0, 3}, {2, 3}, {4, 3}, {6, 2}, {7, 1}, {8, 3}, {9, 1}, {16, 2}, {20, 2}, {21, 1}},
         {"..........", "AA..AA..BB", "AA..AA..BB", "..BB..AA..", "..BB..AA..", "AA..PP..BB",
          "AA..PP..BB", "..WW..BB..", "..WW..BB..", "AA..AA..AA", "AA..AA..AA", "..BB..BB..",
          "..BB..BB..", "AA........", "AA........"}},
        {"Fortress",
         "Desert.jpg",
         "Curtain3.jpg",
         0x305060,
         7,
         3,
         {{2, 3}, {4, 3}, {6, 2}, {10, 2}, {11, 1}, {12, 2}, {14, 2}, {15, 1}, {17, 1}, {18, 2}},
         {"..........", ".CCCC.....", ".C..C.BBBB", ".C..C.B...", ".CFFC.B.SS", "......B...",
          "BBB...BBBB", "..........", ".SS.CC....", ".SS.CC.BB.", "......BB..", "BB........",
          "BB..SS....", "..........", ".........."}},
        {"River Crossing",
         "Grass.jpg",
         "Curtain2.jpg",
         0x183020,
         7,
         3,
         {{0, 3}, {4, 3}, {5, 1}, {6, 2}, {8, 2}, {16, 2}, {19, 1}, {20, 3}, {22, 2}, {23, 1}},
         {"..........", "..BB..BB..", "..BB..BB..", "..........", "GG..GG..GG", "WWWW..WWWW",
          "WWWW..WWWW", "GG..GG..GG", "..........", ".BB.SS.BB.", ".BB....BB.", "....BB....",
          "II..BB..II", "II........", ".........."}},
        {"Snow Field",
         "Snow.jpg",
         "Curtain2.jpg",
         0x604838,
         8,
         3,
         {{2, 2}, {6, 3}, {7, 1}, {10, 2}, {12, 2}, {14, 2}, {18, 2}, {20, 2}, {22, 2}, {23, 1}},
         {"..........", "IIIIIIIIII", "II.BB.II.B", "II.BB.II.B", "IIIIIIIIII", "SS.IIII.SS",
          "...IIII...", "BB.IIII.BB", "IIIIIIIIII", "I.BB.II.BB", "I.BB.II...", "IIIIIIIIII",
          "..SS......", "III.......", "III......."}},
        {"Checkerboard",
         "Desert.jpg",
         "Curtain3.jpg",
         0x305060,
         8,
         3,
         {{4, 3}, {6, 3}, {8, 2}, {10, 2}, {11, 1}, {14, 2}, {16, 2}, {18, 2}, {19, 1}, {22, 3}},
         {"..........", ".B.S.B.S.B", "B.S.B.S.B.", ".B.S.B.S.B", "..........", "GGWWGGWWGG",
          "..........", "S.B.S.B.S.", ".S.B.S.B.S", "..........", ".BB.CC.BB.", ".BB.CC.BB.",
          "..........", "BB........", "BB........"}},
        {"Final Assault",
         "Snow.jpg",
         "Curtain1.jpg",
         0x604838,
         10,
         3,
         {{6, 3}, {7, 1}, {10, 3}, {11, 1}, {14, 3}, {15, 1}, {18, 3}, {19, 1}, {22, 3}, {23, 1}},
         {"..........", "..FF..FF..", "..FF..FF..", ".........F", "BBSSBBSS.F", "..........",
          "WW.CCCC.WW", "WW......WW", "..BB..BB..", "..BB..BB..", "SS......SS", "..GGGGGG..",
          "..GGGGGG..", "..........", ".........."}},
    };
    return list;
}

struct Chip {
    // groundLayer selects the Ground layer over the Wall layer. base is the first of a kind's four
    // consecutive chip numbers, and -1 means nothing is placed.
    bool groundLayer;
    std::int16_t base;
};

// Any letter outside the legend throws, so a mistyped design stops the build rather than producing
// a wrong stage.
Chip chipOf(char c) {
    switch (c) {
        case 'B':
            return {false, 24};
        case 'S':
            return {false, 40};
        case 'C':
            return {false, 56};
        case 'F':
            return {false, 60};
        case 'G':
            return {false, 8};
        case 'P':
            return {false, 16};
        case 'A':
            return {false, 20};
        case 'W':
            return {true, 4};
        case 'I':
            return {true, 0};
        case '.':
            return {false, -1};
        default:
            throw std::logic_error(std::string("unknown stage block ") + c);
    }
}

void setCell(tank::TStageRecord& s, bool ground, int column, int row, std::int16_t chip) {
    auto& layer = ground ? s.Ground : s.Wall;
    layer[tank::TStageRecord::layerIndex(column, row)] = chip;
}

tank::TStageRecord build(const Design& d) {
    tank::TStageRecord s;
    s.Name = d.name;
    s.BackPicture = d.back;
    s.CurtainPicture = d.curtain;
    s.BackColor = d.colour;
    s.FlagA = 1;
    s.FlagB = 1;
    s.MaxEnemies = d.maxEnemies;
    s.HiddenBonuses = d.hiddenBonuses;
    for (const auto& [kind, count] : d.enemies)
        s.EnemyCounts[std::size_t(kind)] = std::uint16_t(count);
    // Both layers start empty (-1), so '.' blocks and cells the designs never reach stay open.
    s.Ground.fill(-1);
    s.Wall.fill(-1);
    for (int blockRow = 0; blockRow < 15; ++blockRow) {
        const std::string half = d.rows[std::size_t(blockRow)];
        if (half.size() != 10) throw std::logic_error(std::string("stage row width: ") + d.name);
        for (int block = 0; block < 20; ++block) {
            // Blocks 10..19 read the row backwards (block 10 reads index 9, block 19 reads index
            // 0), which mirrors the left half across the centre.
            const Chip chip = chipOf(half[std::size_t(block < 10 ? block : 19 - block)]);
            if (chip.base < 0) continue;
            for (int dr = 0; dr < 2; ++dr)
                for (int dc = 0; dc < 2; ++dc) {
                    // Cells are numbered from 1: block 0 covers columns 1-2, block 19 columns
                    // 39-40, and rows run 1..30. Brick at column 3, row 5 gets 24+(8&3)=24, and
                    // its neighbour at column 4 gets 25.
                    const int column = block * 2 + dc + 1, row = blockRow * 2 + dr + 1;
                    // Neighbouring cells show the kind's four variants along diagonals.
                    setCell(s, chip.groundLayer, column, row,
                            std::int16_t(chip.base + ((column + row) & 3)));
                }
        }
    }
    // The base, the players' places beside it and the enemy entries are kept open; the base
    // itself sits in a ring of bricks.
    for (int row = 28; row <= 30; ++row)
        for (int column = 17; column <= 24; ++column) {
            // Clearing comes before the brick ring below; in the other order, the ring in rows
            // 28..30 would be erased.
            setCell(s, true, column, row, -1);
            setCell(s, false, column, row, -1);
        }
    for (int row = 1; row <= 2; ++row)
        for (int column : {1, 2, 39, 40}) {
            // The two 2 x 2 top corners are cleared on both layers.
            setCell(s, true, column, row, -1);
            setCell(s, false, column, row, -1);
        }
    for (int column = 19; column <= 22; ++column)
        setCell(s, false, column, 28, std::int16_t(24 + ((column + 28) & 3)));
    for (int row = 29; row <= 30; ++row)
        for (int column : {19, 22})
            setCell(s, false, column, row, std::int16_t(24 + ((column + row) & 3)));
    return s;
}

}  // namespace

// Each call rebuilds every record from the static table.
std::vector<tank::TStageRecord> stages() {
    std::vector<tank::TStageRecord> out;
    for (const Design& d : designs()) out.push_back(build(d));
    return out;
}

// The encoded records are concatenated with no header or count, so the file length is the number
// of stages times the encoded record size.
QByteArray stageFile() {
    QByteArray file;
    for (const tank::TStageRecord& s : stages()) {
        const tank::TStageRecordBytes record = tank::EncodeStageRecord(s);
        file.append(reinterpret_cast<const char*>(record.data()), qsizetype(record.size()));
    }
    return file;
}

}  // namespace tankdata
