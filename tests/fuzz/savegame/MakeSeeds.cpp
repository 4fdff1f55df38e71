// Writes saved-game records, unscrambled, with the game's own writers into the folder given: a
// single game and a network host's game, players with every weapon and level.
#include "tank/game/loop/CommonDM.h"
#include "tank/game/rules/DefineSpriteTables.h"

#include "tests/fuzz/SeedFolder.h"

namespace {

// Builds one record for a game type and stage number; only game type 1 fills the provider, session
// and player names.
tank::TSaveRecord record(std::int32_t gameType, std::uint16_t stage) {
    tank::TSaveRecord rec;
    rec.GameType = gameType;
    rec.GameStartTime = 46000.5;
    rec.SaveTime = 46000.75;
    rec.StartDifficulty = 2;
    // Difficulty is the stage modulo 5, so stage 9 gives 4 and stage 23 gives 3, within the
    // fuzzer's limit of 5.
    rec.Difficulty = std::uint16_t(stage % 5);
    rec.StartCredits = 5;
    rec.Credits = 3;
    rec.StageIndex = std::uint16_t(stage + 1);
    rec.StageNumber = stage;
    if (gameType == 1) {
        rec.ProviderName = "TCP/IP";
        rec.SessionName = "47624";
        rec.PlayerName = "\xcd\xe6\xbc\xd2 1";
    }
    for (std::size_t p = 0; p < rec.Players.size(); ++p) {
        tank::TSavedPlayer player;
        player.Score = 12345 * int(p + 1);
        player.Lives = int(p + 2);
        player.Name = p ? "P2" : "\xcd\xe6\xbc\xd2";
        player.InStage = true;
        player.NextExtraLife = int(p + 1);
        // The weapon shifts with stage and player, so the two seeds and their players hold
        // different weapons, each with its full ammo cap.
        const auto weapon = std::uint8_t((stage + p) % tank::WeaponCount);
        player.Loadout = {
            int(p + 3),          int(p % 4), int((p + 1) % 4), tank::AmmoCap[weapon], weapon,
            std::uint8_t(p % 5), true};
        // Players are kept in encoded blocks, the form the fuzzer decodes back.
        rec.Players[p] = tank::EncodeSavedPlayer(player);
    }
    return rec;
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = SeedFolder(argc, argv);
    if (!folder) return 1;
    // Stage 9 single game and stage 23 hosted game.
    for (const auto& [name, rec] :
         {std::pair{"single.rec", record(0, 9)}, std::pair{"network-host.rec", record(1, 23)}}) {
        const tank::TSaveRecord::Bytes bytes = rec.ToBytes();
        // Any failed write ends the run with status 1.
        if (!WriteSeed(*folder, QLatin1String(name),
                       QByteArrayView(bytes.data(), qsizetype(bytes.size()))))
            return 1;
    }
    return 0;
}
