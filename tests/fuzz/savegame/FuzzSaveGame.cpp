// Feeds arbitrary bytes as an unscrambled saved-game record: whatever the checks let through must
// lie within the tables the game indexes with it, and the record must write back as read.
#include "tank/game/loop/CommonDM.h"
#include "tank/game/rules/DefineSpriteTables.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tank::TSaveRecord::Bytes bytes{};
    std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    const tank::TSaveRecord rec = tank::TSaveRecord::FromBytes(bytes);
    check(tank::TSaveRecord::FromBytes(rec.ToBytes()).ToBytes() == rec.ToBytes());
    if (!tank::SaveRecordProblem(rec).isEmpty()) return 0;
    check(rec.GameType == 0 || rec.GameType == 1);
    check(rec.Difficulty <= 5 && rec.StageNumber >= 1);
    for (const auto& block : rec.Players) {
        const tank::TSavedPlayer player = tank::DecodeSavedPlayer(block);
        const tank::TKeptLoadout& kit = player.Loadout;
        check(kit.Weapon < tank::WeaponCount);
        check(kit.Ammo >= 0 && kit.Ammo <= 5 * tank::AmmoCap[kit.Weapon]);
        check(kit.SpeedLevel >= 0 && kit.SpeedLevel <= 3 && kit.FireLevel >= 0 &&
              kit.FireLevel <= 3);
        check(kit.Life >= 0 && kit.Life <= 8 && kit.Mode <= 4);
        check(player.Lives >= 0 && player.NextExtraLife >= 0 && player.NextExtraLife <= 20);
    }
    return 0;
}
