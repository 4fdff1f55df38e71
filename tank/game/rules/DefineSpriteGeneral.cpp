/*
 * Runs the game from one director object. Per-side records sit in players_, where index 0 is the
 * enemy side (its Lives counts the enemies still to come) and 1..playerCount_ are the players;
 * each player also has a kept loadout at index p - 1. StartStage spawns the player tanks and then
 * restores the loadouts that EndStage stored. Tick runs once per frame: it expires combos and
 * turns finished hit chains into score. AddScore hands out extra lives at thresholds, and every
 * change to a player's state is shown through RefreshHud's alpha keyframes.
 */
#include "tank/game/rules/DefineSpriteGeneral.h"

#include "platform/text/Text.h"
#include "tank/game/rules/DefineSpriteArms.h"
#include "tank/game/rules/DefineSpriteEnemy.h"
#include "tank/game/rules/GbkText.h"
#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tank/game/sprites/DefineSpriteText.h"
#include "tank/game/sprites/Random.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace tank {

// Set by the game window; the other game code reaches the director through this pointer.
std::unique_ptr<TGeneral> GameGeneral;

namespace {

// Output longer than 63 characters is cut short by snprintf, and the buffer always ends with a
// terminator.
std::string Format(const char* format, int value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Creates the sprite hidden and assigns a font image only when one is named; callers decide when
// it shows.
template <class T>
T* MakeText(TSpriteEngine* engine, int x, int y, const char* font, int side) {
    auto* text = new T(engine);
    if (font) text->AssignImage(GamePicture(font));
    text->X = x;
    text->Y = y;
    text->Side = side;
    text->Visible = false;
    return text;
}

// Keyframes from the sprite's current state: each entry changes only the alpha.
void AddAlphaKeyframe(TAutoSprite* sprite, TKeyframe& k, int alpha) {
    // k is shared by reference, so each added frame keeps the Duration and Value the caller
    // already set and changes only the alpha.
    k.Alpha = alpha;
    sprite->AddKeyframe(k);
}

// No water and no wall under the 2 x 2 block.
bool BlockFree(int col, int row) {
    // Returns false when either map is missing, so nothing spawns before both maps exist. The
    // thresholds 4 and 24 are the limits tested against each map's cells.
    return GroundMap && WallMap && AreaBelow(*GroundMap, col, row, 2, 2, 4) &&
           AreaBelow(*WallMap, col, row, 2, 2, 24);
}

}  // namespace

// Members are initialised before the body, so hiscoreFile_ is set when LoadHiscores runs last.
TGeneral::TGeneral(TSpriteEngine* engine, std::string hiscoreFile)
    : engine_(engine), hiscoreFile_(std::move(hiscoreFile)) {
    // Also fills DifficultyValues, which CreateEnemyTank reads.
    SetDifficulty(2);
    EnemyFreezeTime = 0;
    PlayerFreezeTime = 0;
    // Slot 0, the enemy side, exists from the start and never gets HUD sprites.
    players_.resize(1);
    EnemyBanner = MakeText<TStringSprite>(engine_, 288, 10, "Text2", 0);
    EnemyBanner->Transformed = DoDrawEx;
    CreditBanner = MakeText<TStringSprite>(engine_, 288, 454, "Text2", 0);
    CreditBanner->Transformed = DoDrawEx;
    LoadHiscores();
}

TGeneral::~TGeneral() = default;

// ---- players ----

void TGeneral::CreateHud(int p) {
    // Player 1's column starts at x 12, and player 2's at 494 + 12 = 506.
    const int x0 = 494 * (p - 1) + 12;
    TPlayerRecord& rec = players_[p];
    rec.HudSprites[0] = MakeText<TRollNumSprite>(engine_, x0, 66, "Text2", p);
    auto* score = MakeText<TRollNumSprite>(engine_, x0, 10, nullptr, p);
    score->SetFormat("Sc%8.6d");
    rec.HudSprites[1] = score;
    // Screen positions of HUD slots 1 to 6, stored in HudSprites[2..7]; slot 0 (score) is
    // HudSprites[1] and HudSprites[0] is the hits text.
    const int slotPos[6][2] = {{x0, 38},  {x0, 418},      {x0 + 72, 418},
                               {x0, 446}, {x0 + 48, 446}, {x0 + 96, 446}};
    for (int slot = 1; slot <= 6; ++slot)
        rec.HudSprites[slot + 1] = MakeText<TStringSprite>(engine_, slotPos[slot - 1][0],
                                                           slotPos[slot - 1][1], nullptr, p);
    // The hits text at index 0 keeps its own alpha and transform.
    for (int i = 1; i <= 7; ++i) {
        rec.HudSprites[i]->Alpha = 96;
        rec.HudSprites[i]->Transformed = DoDrawEx;
    }
}

void TGeneral::SetPlayerCount(int n) {
    // A negative count or the current count changes nothing.
    if (n == playerCount_ || n < 0) return;
    if (n > playerCount_) {
        // players_ holds one more entry than there are players because index 0 is the enemy side,
        // while keptLoadouts_ is indexed by p - 1.
        players_.resize(std::size_t(n) + 1);
        keptLoadouts_.resize(std::size_t(n));
        // New players start from empty records and get a fresh HUD.
        for (int p = playerCount_ + 1; p <= n; ++p) {
            players_[p] = TPlayerRecord{};
            keptLoadouts_[p - 1] = TKeptLoadout{};
            CreateHud(p);
        }
    } else {
        // Leaving players have their HUD slot sprites 1..7 killed before their records are
        // dropped.
        for (int p = n + 1; p <= playerCount_; ++p)
            for (int i = 1; i <= 7; ++i) players_[p].HudSprites[i]->Kill();
        players_.resize(std::size_t(n) + 1);
        keptLoadouts_.resize(std::size_t(n));
    }
    playerCount_ = n;
}

void TGeneral::SetPlayerInput(int p, TPlayerTank::TInputSource* input) {
    if (ValidPlayer(p)) players_[p].Input = input;
}
TPlayerTank::TInputSource* TGeneral::GetPlayerInput(int p) const {
    return ValidPlayer(p) ? players_[p].Input : nullptr;
}
void TGeneral::SetPlayerDXPlay(int p, std::uint32_t player) {
    if (ValidPlayer(p)) players_[p].DXPlayPlayer = player;
}
std::uint32_t TGeneral::GetPlayerDXPlay(int p) const {
    return ValidPlayer(p) ? players_[p].DXPlayPlayer : 0;
}
std::vector<int> TGeneral::ReleaseSteering(
    const std::function<bool(std::uint32_t machine, int p)>& maySteer) {
    std::vector<int> freed;
    for (int p = 1; p <= playerCount_; ++p) {
        std::uint32_t& machine = players_[p].DXPlayPlayer;
        // An unbound player (machine 0) is skipped. A bound player keeps its machine only while it
        // has lives and maySteer agrees; maySteer is not asked once lives are 0.
        if (machine == 0 || (players_[p].Lives > 0 && maySteer(machine, p))) continue;
        machine = 0;
        freed.push_back(p);
    }
    return freed;
}
void TGeneral::SetPlayerName(int p, std::string_view name) {
    // The name is cut to HiscoreNameBytes at a character boundary.
    if (ValidPlayer(p)) players_[p].Name = CutGbk(name, HiscoreNameBytes);
}
std::string TGeneral::GetPlayerName(int p) const {
    return ValidPlayer(p) ? players_[p].Name : std::string();
}
void TGeneral::SetPlayerTank(int p, TPlayerTank* tank) {
    if (ValidPlayer(p)) players_[p].Tank = tank;
}
TPlayerTank* TGeneral::GetPlayerTank(int p) const {
    return ValidPlayer(p) ? players_[p].Tank : nullptr;
}
int TGeneral::GetLives(int p) const {
    // Getters return -1 for a side outside 0..playerCount_.
    return ValidPlayer(p) ? players_[p].Lives : -1;
}
int TGeneral::GetScore(int p) const {
    return ValidPlayer(p) ? players_[p].Score : -1;
}
int TGeneral::GetCombo(int p) const {
    return ValidPlayer(p) ? players_[p].Combo : -1;
}
int TGeneral::GetMaxHits(int p) const {
    return ValidPlayer(p) ? players_[p].MaxHits : -1;
}
int TGeneral::GetBestCombo(int p) const {
    return ValidPlayer(p) ? players_[p].BestCombo : -1;
}
std::array<std::uint16_t, 32>* TGeneral::GetKillCounts(int p) {
    return ValidPlayer(p) ? &players_[p].KillCounts : nullptr;
}
bool TGeneral::GetInStage(int p) const {
    return ValidPlayer(p) && players_[p].InStage;
}
int TGeneral::GetJoinTimer(int p) const {
    return ValidPlayer(p) ? players_[p].JoinTimer : -1;
}
void TGeneral::SetJoinTimer(int p, int ticks) {
    if (ValidPlayer(p)) players_[p].JoinTimer = ticks;
}
void TGeneral::SetHiscorePending(int p, bool pending) {
    if (ValidPlayer(p)) players_[p].HiscorePending = pending;
}
bool TGeneral::QualifiesForHiscore(int p) const {
    // The player must have played since it was last cleared and have a score that the table would
    // accept.
    return ValidPlayer(p) && players_[p].HiscorePending && hiscores_.Qualifies(players_[p].Score);
}
std::array<TStringSprite*, 8>* TGeneral::GetHudSprites(int p) {
    // Unlike the other accessors, this one refuses the enemy side, which has no HUD.
    return ValidPlayer(p) && p > 0 ? &players_[p].HudSprites : nullptr;
}
std::int64_t TGeneral::TotalLives() const {
    std::int64_t total = 0;
    // Adds up players 1..n only; the enemy side's count is left out.
    for (int p = 1; p <= playerCount_; ++p) total += players_[p].Lives;
    return total;
}

void TGeneral::SetLives(int p, int n) {
    if (!ValidPlayer(p)) return;
    TPlayerRecord& rec = players_[p];
    // The sound plays only when the count rises by exactly one. Comparing n - 1 with the old count
    // avoids computing Lives + 1 at the top of the range.
    if (n > 0 && n - 1 == rec.Lives) PlaySound(15, true);  // n - 1: no overflow at the top
    rec.Lives = n;
    // Slot 1 is the lives slot, so it blinks; for the enemy side RefreshHud returns at once.
    RefreshHud(p, 1, true);
}

void TGeneral::GainLife(int p) {
    if (!ValidPlayer(p)) return;
    const int lives = players_[p].Lives;
    // At the 32-bit maximum, SetLives gets the same count, so no sound plays and nothing wraps.
    SetLives(p, lives < std::numeric_limits<std::int32_t>::max() ? lives + 1 : lives);
}

void TGeneral::AddScore(int p, int n) {
    if (n == 0 || !ValidPlayer(p)) return;
    TPlayerRecord& rec = players_[p];
    rec.Score += n;
    // Extra-life thresholds are ExtraLifeScores entries times 10000, checked in order up to index
    // 19. At most one life is granted per call; a score that passes two thresholds at once gets
    // the second on a later call.
    if (rec.NextExtraLife <= 19 && rec.Score >= ExtraLifeScores[rec.NextExtraLife] * 10000) {
        GainLife(p);
        rec.NextExtraLife += 1;
    } else if (rec.Score == 0) {
        rec.NextExtraLife = 0;
    }
    // Slot 0 is the score; RefreshHud sets the roll number's target to the new score.
    RefreshHud(p, 0, false);
}

// ---- tanks and blasts ----

TTankSprite* TGeneral::Tanks(int i) const {
    // Out-of-range indices give nullptr instead of reading past the list.
    return i >= 0 && i < TankCount() ? tanks_[std::size_t(i)] : nullptr;
}

TTankSprite* TGeneral::FindTankById(int id) const {
    // A linear search that returns the first tank with that id.
    for (TTankSprite* tank : tanks_)
        if (tank->UniqueId == id) return tank;
    return nullptr;
}

void TGeneral::RemoveTank(TTankSprite* tank) {
    // Removes every copy of the pointer from the list.
    std::erase(tanks_, tank);
}

void TGeneral::ForgetExplosion(TExploseSprite* blast) {
    std::erase(explosions_, blast);
}

TExploseSprite* TGeneral::PopExplosion() {
    if (explosions_.empty()) return nullptr;
    TExploseSprite* blast = explosions_.front();
    // Oldest blast first, matching the order of QueueExplosion.
    explosions_.pop_front();
    return blast;
}

// ---- settings ----

void TGeneral::SetMaxEnemies(int n) {
    // The limit is kept between 4 and 20.
    MaxEnemies = std::clamp(n, 4, 20);
}

void TGeneral::SetDifficulty(int d) {
    // The difficulty is clamped to 0..5 before it indexes DifficultyTable, and the matching row is
    // copied.
    Difficulty = std::uint16_t(std::clamp(d, 0, 5));
    DifficultyValues = DifficultyTable[Difficulty];
}

void TGeneral::SetCredit(int n) {
    // An unchanged count leaves the banner's animation alone.
    if (n == Credits) return;
    Credits = std::uint16_t(n);
    CreditBanner->SetText(Format("Credit %1.1d", n));
    CreditBanner->ClearKeyframes();
    // Starts from the banner's current state, so the flashes begin from the alpha it has now.
    TKeyframe k;
    CreditBanner->CaptureKeyframe(k);
    k.Duration = 300;
    // Four flashes from alpha 255 down to 96, each keyframe lasting 300.
    for (int i = 0; i < 4; ++i) {
        AddAlphaKeyframe(CreditBanner, k, 255);
        AddAlphaKeyframe(CreditBanner, k, 96);
    }
}

void TGeneral::SetDrawEx(bool flag) {
    if (flag == DoDrawEx) return;
    DoDrawEx = flag;
    // true: the two banners are also updated.
    ForEachHudSprite(true, hpApplyDrawEx);
}

// ---- high scores ----

void TGeneral::LoadHiscores() {
    hiscores_.Load(hiscoreFile_, DateNow());
}

void TGeneral::SaveHiscores() {
    QString error;
    // On failure, the file name and the error text are reported.
    if (!hiscores_.Save(hiscoreFile_, &error))
        ReportWriteFailure(QString::fromStdString(hiscoreFile_), error);
}

int TGeneral::InsertHiscore(std::string_view name, int score) {
    // Stamps the entry with the current date and saves at once, so a new record is on disk before
    // the caller goes on.
    const int rank = hiscores_.Insert(name, score, DateNow());
    SaveHiscores();
    return rank;
}

// ---- placing tanks ----

TEnemyTank* TGeneral::CreateEnemyTank(int kind) {
    // An out-of-range kind is clamped rather than rejected.
    kind = std::clamp(kind, 0, EnemyKindCount - 1);
    auto* tank = new TEnemyTank(engine_);
    // Sprite kinds 0 and 2 go to the player tanks (2 * p - 2), so enemy kinds start at 4.
    tank->SetKind(kind + 4);
    // Four neighbouring kinds share one weapon entry.
    tank->SetWeapon(EnemyKindWeapon[kind / 4]);
    // Ammo is AmmoCap scaled by the difficulty's percentage and rounded. For example, a cap of 10
    // at 50% gives 5.
    tank->SetAmmo(int(
        platform::text::delphiRound(AmmoCap[tank->Weapon] * DifficultyValues.AmmoPercent / 100.0)));
    tank->SetLife(EnemyKindLife[kind]);
    tank->SetSpeedLevel(EnemyKindSpeed[kind] + DifficultyValues.SpeedLevelAdjust);
    tank->SetFireLevel(EnemyKindFire[kind] + DifficultyValues.FireLevelAdjust);
    tank->SetMode(EnemyKindMode[kind]);
    // Odd kinds carry twice the ammo.
    if (kind % 2 != 0) tank->SetAmmo(2 * tank->Ammo);
    const int m = tank->Weapon == 5 ? 1 : tank->Weapon == 2 ? 2 : 3;
    // The threshold is SmartChance scaled by m / 3 with integer division. For example, SmartChance
    // 60 with weapon 2 (m 2) gives 60 * 2 / 3 = 40.
    tank->Smart = GameRandom().Random(100) <= DifficultyValues.SmartChance * m / 3;
    return tank;
}

bool TGeneral::SpawnEnemy() {
    // Fails when the field holds MaxEnemies or no enemies are left to come.
    if (EnemiesOnField >= MaxEnemies || EnemiesToCome() <= 0) return false;
    // Extra lives of the enemy side raise the count to come without adding a kind: once no
    // kind is left, the surplus goes, since the stage is cleared only when none is to come.
    const bool anyKind = std::any_of(EnemyReserve.begin(), EnemyReserve.begin() + EnemyKindCount,
                                     [](std::uint16_t n) { return n > 0; });
    if (!anyKind) {
        // Drops the surplus so that the count to come reaches 0.
        SetLives(0, 0);
        return false;
    }
    // A top row blocked from edge to edge fails the spawn as a full field does.
    bool anyColumn = false;
    // Checks that some top-row column is free, so the random column loop below is sure to end.
    for (int c = 1; c <= 39 && !anyColumn; ++c) anyColumn = BlockFree(c, 1);
    if (!anyColumn) return false;
    int kind;
    // anyKind guarantees that this loop finds a kind with reserve left.
    do {
        kind = GameRandom().Random(EnemyKindCount);
    } while (EnemyReserve[kind] == 0);
    int column;
    do {
        column = GameRandom().Random(39) + 1;
    } while (!BlockFree(column, 1));
    EnemiesOnField += 1;
    TEnemyTank* tank = CreateEnemyTank(kind);
    // Columns are 16 pixels wide: column 1 gives x 16, and every enemy enters at y 16.
    tank->X = 16 * column;
    tank->Y = 16;
    EnemyReserve[kind] -= 1;
    // The count to come drops by one; SetLives on side 0 plays no sound and refreshes no HUD.
    SetLives(0, EnemiesToCome() - 1);
    EnemyBanner->SetText(Format("Enemy %2.2d", EnemiesToCome()));
    EnemyBanner->ClearKeyframes();
    TKeyframe k;
    EnemyBanner->CaptureKeyframe(k);
    k.Duration = 500;
    // A single 500-long flash from full alpha back to 96.
    AddAlphaKeyframe(EnemyBanner, k, 255);
    AddAlphaKeyframe(EnemyBanner, k, 96);
    return true;
}

bool TGeneral::PlaceFlag(bool fortify) {
    TFieldItems* items = FieldItems();
    if (!items) return false;
    bool created = false;
    // The base is created only once per stage; EndStage forgets it.
    if (!Flag) {
        Flag = items->CreateBase();
        created = Flag != nullptr;
    }
    // Fortifying works on an existing base as well as on a new one, and is told which of the two
    // it has.
    if (fortify && Flag) items->FortifyBase(Flag, created);
    // true only when this call created the base.
    return created;
}

bool TGeneral::SpawnPlayer(int p, bool extra) {
    // Refuses a player that is out of range, has no lives or already has a tank.
    if (p < 1 || p > playerCount_ || players_[p].Lives <= 0 || players_[p].Tank) return false;
    TPlayerRecord& rec = players_[p];
    rec.InStage = true;
    // Joining a stage makes the player eligible for the high-score check again.
    rec.HiscorePending = true;
    auto* tank = new TPlayerTank(engine_);
    rec.Tank = tank;
    tank->Side = p;
    tank->SetKind(2 * p - 2);
    int weapon = 1, speed = 0, fire = 0, life, ammo, mode = 0;
    // Difficulty 0 gives speed 1, fire 1, 6 armour and double ammo; 1 gives 5 armour and double
    // ammo; 2 gives 4 armour; 3 to 5 give 3 armour. The weapon is always 1.
    switch (Difficulty) {
        case 0:
            speed = 1, fire = 1, life = 6, ammo = 2 * AmmoCap[weapon];
            break;
        case 1:
            life = 5, ammo = 2 * AmmoCap[weapon];
            break;
        case 2:
            life = 4, ammo = AmmoCap[weapon];
            break;
        default:
            life = 3, ammo = AmmoCap[weapon];
            break;
    }
    // Two exact names replace the difficulty loadout with fixed ones.
    if (rec.Name == "Quintbel") {
        speed = 2, fire = 2, life = 4, weapon = 4, ammo = 2 * AmmoCap[4], mode = 2;
    } else if (rec.Name == "Sarvo") {
        speed = 2, fire = 2, life = 4, weapon = 2, ammo = 3 * AmmoCap[2], mode = 1;
    }
    // An extra spawn adds a speed level, a fire level and one more magazine of the current weapon.
    if (extra) {
        speed += 1;
        fire += 1;
        ammo += AmmoCap[weapon];
    }
    tank->Input = rec.Input;
    // Player 1 starts at x 272 and player 2 at x 368, both on the bottom row at y 464.
    tank->X = 96 * p + 176;
    tank->Y = 464;
    TKeptLoadout& kept = keptLoadouts_[p - 1];
    // A kept loadout is used once. The same weapon adds the kept ammo; a different weapon replaces
    // both weapon and ammo; speed and fire keep the higher level. Armour is not carried over here.
    if (kept.Carried) {
        kept.Carried = false;
        if (kept.Weapon == weapon) {
            ammo += kept.Ammo;
        } else {
            weapon = kept.Weapon;
            ammo = kept.Ammo;
        }
        speed = std::max(speed, kept.SpeedLevel);
        fire = std::max(fire, kept.FireLevel);
    }
    tank->SetWeapon(weapon);
    tank->SetSpeedLevel(speed);
    tank->SetFireLevel(fire);
    tank->SetLife(life);
    tank->SetAmmo(ammo);
    tank->SetMode(mode);
    // Redraws every HUD slot, 0 to 6, for the new tank without blinking.
    for (int slot = 0; slot <= 6; ++slot) RefreshHud(p, slot, false);
    return true;
}

void TGeneral::KeepLoadout(int p) {
    if (p < 1 || p > playerCount_) return;
    TKeptLoadout& kept = keptLoadouts_[p - 1];
    const TPlayerTank* tank = players_[p].Tank;
    // With no tank, everything is cleared, including the stage fields Life and Mode.
    if (!tank) {
        kept = TKeptLoadout{};
        return;
    }
    kept.Weapon = std::uint8_t(tank->Weapon);
    kept.Ammo = tank->Ammo;
    kept.SpeedLevel = tank->SpeedLevel;
    kept.FireLevel = tank->FireLevel;
    // Life and Mode are left as StoreStageLoadouts last wrote them.
    kept.Carried = true;
}

void TGeneral::StoreStageLoadouts() {
    for (int p = 1; p <= playerCount_; ++p) {
        TKeptLoadout& kept = keptLoadouts_[p - 1];
        const TPlayerTank* tank = players_[p].Tank;
        if (!tank) {
            // A cleared entry has Life 0, so RestoreStageLoadouts will skip this player.
            kept = TKeptLoadout{};
            continue;
        }
        kept.Life = tank->Life;
        kept.SpeedLevel = tank->SpeedLevel;
        kept.FireLevel = tank->FireLevel;
        kept.Ammo = tank->Ammo;
        kept.Weapon = std::uint8_t(tank->Weapon);
        kept.Mode = std::uint8_t(tank->Mode);
    }
}

void TGeneral::RestoreStageLoadouts() {
    for (int p = 1; p <= playerCount_; ++p) {
        const TKeptLoadout& kept = keptLoadouts_[p - 1];
        TPlayerTank* tank = players_[p].Tank;
        // Only tanks that exist and have a stored armour above 0 are restored; this overrides what
        // SpawnPlayer set.
        if (!tank || kept.Life <= 0) continue;
        tank->SetLife(kept.Life);
        tank->SetWeapon(kept.Weapon);
        tank->SetAmmo(kept.Ammo);
        tank->SetSpeedLevel(kept.SpeedLevel);
        tank->SetFireLevel(kept.FireLevel);
        tank->SetMode(kept.Mode);
    }
}

// ---- scoring ----

void TGeneral::RegisterHits(int side, int n) {
    // The enemy side counts hits too, but it has no hits text, so it returns after the counters
    // are updated.
    if (n == 0 || !ValidPlayer(side)) return;
    TPlayerRecord& rec = players_[side];
    rec.Hits += n;
    // Each hit restarts the 60-tick window in which the chain stays open.
    rec.HitTimer = 60;
    auto* text = static_cast<TRollNumSprite*>(rec.HudSprites[0]);
    // The text appears from the second hit on.
    if (rec.Hits <= 1 || !text) return;
    text->Visible = true;
    text->SetFormat(Format("%3d", rec.Hits) + " Hits +%4d");
    text->ClearKeyframes();
    TKeyframe k;
    text->CaptureKeyframe(k);
    k.Duration = 500;
    // The bonus is 5 * h * (h + 1) / 2. For example, 3 hits give 30, and the roll number counts up
    // to it over 500.
    k.Value = rec.Hits * (rec.Hits + 1) * 5 / 2;
    text->AddKeyframe(k);
}

void TGeneral::AddCombo(int side, int n) {
    if (n == 0 || !ValidPlayer(side)) return;
    players_[side].Combo += n;
    // Each addition gives the combo 180 more ticks.
    players_[side].ComboTimer = 180;
}

void TGeneral::Tick() {
    CostMapSchedule();
    // Includes side 0, so enemy combos and hits expire the same way.
    for (int p = 0; p <= playerCount_; ++p) {
        TPlayerRecord& rec = players_[p];
        if (rec.ComboTimer > 0) {
            rec.ComboTimer -= 1;
        } else {
            // Once the timer is 0, the combo is recorded as the best and reset on every tick until
            // AddCombo restarts it.
            rec.BestCombo = std::max(rec.BestCombo, rec.Combo);
            rec.Combo = 0;
        }
        if (rec.HitTimer > 0) {
            rec.HitTimer -= 1;
            // While the hit window is open, banking waits.
            continue;
        }
        if (auto* text = static_cast<TRollNumSprite*>(rec.HudSprites[0])) {
            text->Visible = false;
            text->SetNumber(0);
        }
        // Banks the same bonus that the text showed. For example, 4 hits add 50, and a single hit
        // adds 5 without the text ever appearing; 0 hits add nothing because AddScore ignores 0.
        AddScore(p, rec.Hits * (rec.Hits + 1) * 5 / 2);
        rec.MaxHits = std::max(rec.MaxHits, rec.Hits);
        rec.Hits = 0;
    }
}

// ---- stages ----

void TGeneral::StartStage() {
    EnemiesOnField = 0;
    CookiesOnField = 0;
    // Creates the base unfortified if it does not exist.
    PlaceFlag(false);
    for (int p = 1; p <= playerCount_; ++p) {
        TPlayerRecord& rec = players_[p];
        rec.KillCounts.fill(0);
        rec.InStage = false;
        rec.MaxHits = 0;
        rec.BestCombo = 0;
        // Per-stage statistics are reset before each player respawns.
        SpawnPlayer(p, false);
    }
    // Must follow the spawns, since it writes the stored loadouts over the fresh tanks.
    RestoreStageLoadouts();
    ForEachHudSprite(true, hpShowWhenAlive);
    CostMapCounter = 0;
    // The counter is reset before scheduling, so the cost map schedule starts from 0.
    CostMapSchedule();
}

void TGeneral::EndStage() {
    // Stored before the tanks are killed and their pointers cleared, because the loadouts are read
    // from those tanks.
    StoreStageLoadouts();
    for (int p = 1; p <= playerCount_; ++p) {
        if (players_[p].Tank) players_[p].Tank->Kill();
        players_[p].Tank = nullptr;
    }
    // The base is only forgotten here; PlaceFlag creates a new one next stage.
    Flag = nullptr;
    if (FieldItems()) FieldItems()->ClearGrids();
    ForEachHudSprite(true, hpHide);
}

void TGeneral::ClearBattlefield() {
    for (int i = engine_->Count() - 1; i >= 0; --i) {
        TSprite* child = engine_->Items(i);
        // Chips survive the clear, as do string sprites whose Side is not -1 (the HUD and the
        // banners).
        if (dynamic_cast<TChipsSprite*>(child)) continue;
        if (dynamic_cast<TStringSprite*>(child) && child->Side != -1) continue;
        // The qualified call runs TLifeSprite's own BeginDying, not any override, before the
        // sprite is killed.
        if (auto* life = dynamic_cast<TLifeSprite*>(child)) life->TLifeSprite::BeginDying();
        child->Kill();
    }
    if (FieldItems()) FieldItems()->ClearGrids();
}

// ---- saved games ----

TSavedPlayer TGeneral::SavePlayerState(int p) const {
    // The enemy side and unknown players give an empty block.
    if (p < 1 || p > playerCount_) return {};
    const TPlayerRecord& rec = players_[p];
    return {rec.Score,         rec.Lives,           rec.Name, rec.HiscorePending, rec.InStage,
            rec.NextExtraLife, keptLoadouts_[p - 1]};
}

void TGeneral::LoadPlayerState(int p, const TSavedPlayer& block) {
    if (p < 1 || p > playerCount_) return;
    TPlayerRecord& rec = players_[p];
    rec.Score = block.Score;
    rec.Lives = block.Lives;
    // Loaded names are cut the same way SetPlayerName cuts them.
    rec.Name = CutGbk(block.Name, HiscoreNameBytes);
    rec.HiscorePending = block.HiscorePending;
    rec.InStage = block.InStage;
    // 20 means every threshold has been passed; AddScore checks only indices up to 19.
    rec.NextExtraLife = std::clamp(block.NextExtraLife, 0, 20);
    keptLoadouts_[p - 1] = block.Loadout;
}

// ---- HUD ----

void TGeneral::RefreshHud(int p, int slot, bool blink) {
    // Slot 0 is the score, slot 1 the lives and slots 2 to 6 the tank's stats; slot s is drawn by
    // HudSprites[s + 1].
    if (p < 1 || p > playerCount_ || slot < 0 || slot > 6) return;
    const TPlayerRecord& rec = players_[p];
    TStringSprite* sprite = rec.HudSprites[slot + 1];
    sprite->ClearKeyframes();
    const TPlayerTank* tank = rec.Tank;
    // Without a tank, the tank slots are hidden and blanked, while score and lives stay shown.
    if (!tank && slot >= 2) {
        sprite->Visible = false;
        sprite->SetText("");
        return;
    }
    sprite->Visible = true;
    switch (slot) {
        case 1:
            sprite->SetText(HudLivesText(rec.Lives));
            break;
        case 2:
            sprite->SetText(HudArmourText(tank->Life));
            break;
        case 3:
            sprite->SetText(HudWeaponText(tank->Weapon, tank->Ammo));
            break;
        case 4:
            sprite->SetText(HudSpeedText(tank->SpeedLevel));
            break;
        case 5:
            sprite->SetText(HudFireText(tank->FireLevel));
            break;
        case 6:
            sprite->SetText(HudModeText(tank->Mode));
            break;
        default:
            break;
    }
    TKeyframe k;
    sprite->CaptureKeyframe(k);
    // For the score slot, the roll number counts toward the current score.
    if (slot == 0) k.Value = rec.Score;
    k.Duration = 300;
    // Each keyframe lasts 300: up to full alpha, then with blink four dips to 128, and finally a
    // rest at 96.
    AddAlphaKeyframe(sprite, k, 255);
    if (blink) {
        for (int i = 0; i < 4; ++i) {
            AddAlphaKeyframe(sprite, k, 128);
            AddAlphaKeyframe(sprite, k, 255);
        }
    }
    AddAlphaKeyframe(sprite, k, 96);
}

void TGeneral::ApplyHudProcedure(TStringSprite* sprite, THudProcedure procedure) {
    switch (procedure) {
        case hpHide:
            sprite->Visible = false;
            break;
        case hpShowWhenAlive:
            // Shows the sprite but never hides it. The banners have Side 0, so they show while
            // enemies are still to come.
            if (sprite->Side >= 0 && sprite->Side <= playerCount_ &&
                players_[sprite->Side].Lives > 0)
                sprite->Visible = true;
            break;
        case hpApplyDrawEx:
            sprite->Transformed = DoDrawEx;
            break;
        case hpFullAlpha: {
            // Replaces any running animation with a single step to full alpha.
            sprite->ClearKeyframes();
            TKeyframe k;
            sprite->CaptureKeyframe(k);
            AddAlphaKeyframe(sprite, k, 255);
            break;
        }
    }
}

void TGeneral::ForEachHudSprite(bool withBanners, THudProcedure procedure) {
    // Covers slots 1 to 7 only; the hits text at index 0 is never touched here.
    for (int p = 1; p <= playerCount_; ++p)
        for (int i = 1; i <= 7; ++i) ApplyHudProcedure(players_[p].HudSprites[i], procedure);
    if (withBanners) {
        ApplyHudProcedure(EnemyBanner, procedure);
        ApplyHudProcedure(CreditBanner, procedure);
    }
}

}  // namespace tank
