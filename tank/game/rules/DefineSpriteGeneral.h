#pragma once
// The game director: the players and the enemy side, stages, credits, difficulty, scores with
// combos and extra lives, the status display (HUD) and the high-score table.

#include "tank/game/rules/DefineSpriteHiscore.h"
#include "tank/game/rules/DefineSpriteTank.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tank {

class TEnemyTank;
class TExploseSprite;
class TStringSprite;
class TRollNumSprite;

struct TKeptLoadout {
    std::int32_t Life = 0;
    std::int32_t SpeedLevel = 0;
    std::int32_t FireLevel = 0;
    std::int32_t Ammo = 0;
    std::uint8_t Weapon = 0;
    std::uint8_t Mode = 0;
    bool Carried = false;
};

struct TPlayerRecord {
    std::int32_t Score = 0;
    // For the enemy side: enemies not yet placed.
    std::int32_t Lives = 0;
    std::array<std::uint16_t, 32> KillCounts{};
    // 0 the hits text, 1 to 7 HUD slots 0 to 6; none for the enemy side.
    std::array<TStringSprite*, 8> HudSprites{};
    TPlayerTank* Tank = nullptr;
    TPlayerTank::TInputSource* Input = nullptr;
    std::int32_t JoinTimer = 0;
    std::int32_t Hits = 0;
    std::int32_t Combo = 0;
    std::int32_t HitTimer = 0;
    std::int32_t ComboTimer = 0;
    std::int32_t MaxHits = 0;
    std::int32_t BestCombo = 0;
    std::string Name;  // GBK, at most 15 bytes
    bool HiscorePending = false;
    bool InStage = false;
    std::int32_t NextExtraLife = 0;
    std::uint32_t DXPlayPlayer = 0;  // 0: none
};

// The per-player block of a saved game.
struct TSavedPlayer {
    std::int32_t Score = 0;
    std::int32_t Lives = 0;
    std::string Name;
    bool HiscorePending = false;
    bool InStage = false;
    std::int32_t NextExtraLife = 0;
    TKeptLoadout Loadout;
};

class TGeneral {
public:
    explicit TGeneral(TSpriteEngine* engine, std::string hiscoreFile = "Hiscore.Dat");
    ~TGeneral();
    TGeneral(const TGeneral&) = delete;
    TGeneral& operator=(const TGeneral&) = delete;

    std::uint16_t Difficulty = 2;
    std::int32_t CostMapCounter = 0;
    std::int32_t MaxEnemies = 4;
    std::int32_t EnemiesOnField = 0;
    std::int32_t CookiesOnField = 0;
    std::array<std::uint16_t, 32> EnemyReserve{};
    TStringSprite* EnemyBanner = nullptr;
    std::uint16_t Credits = 0;
    TStringSprite* CreditBanner = nullptr;
    TLifeSprite* Flag = nullptr;
    bool DoDrawEx = true;

    void SetPlayerCount(int n);
    int PlayerCount() const { return playerCount_; }
    void SetPlayerInput(int p, TPlayerTank::TInputSource* input);
    TPlayerTank::TInputSource* GetPlayerInput(int p) const;
    // The machine steering player p's tank in a network game (0: none).
    void SetPlayerDXPlay(int p, std::uint32_t player);
    std::uint32_t GetPlayerDXPlay(int p) const;
    // The one rule that ends a binding: the player's lives have run out, or its machine may no
    // longer steer the tank (maySteer false: it left the session, lost the right or was kicked).
    // Returns the players set free.
    std::vector<int> ReleaseSteering(
        const std::function<bool(std::uint32_t machine, int p)>& maySteer);
    // GBK bytes, cut to 15 without splitting a character.
    void SetPlayerName(int p, std::string_view name);
    std::string GetPlayerName(int p) const;
    void SetPlayerTank(int p, TPlayerTank* tank);
    TPlayerTank* GetPlayerTank(int p) const;
    int GetLives(int p) const;
    void SetLives(int p, int n);
    // One more life, as SetLives(p, lives + 1); a count at the top of its 32-bit field stays.
    void GainLife(int p);
    int GetScore(int p) const;
    void AddScore(int p, int n);
    int GetCombo(int p) const;
    int GetMaxHits(int p) const;
    int GetBestCombo(int p) const;
    std::array<std::uint16_t, 32>* GetKillCounts(int p);
    bool GetInStage(int p) const;
    int GetJoinTimer(int p) const;
    void SetJoinTimer(int p, int ticks);
    void SetHiscorePending(int p, bool pending);
    bool QualifiesForHiscore(int p) const;
    std::array<TStringSprite*, 8>* GetHudSprites(int p);
    // Wide enough for every player's lives at the top of the field.
    std::int64_t TotalLives() const;

    TTankSprite* Tanks(int i) const;
    int TankCount() const { return int(tanks_.size()); }
    TTankSprite* FindTankById(int id) const;
    void AddTank(TTankSprite* tank) { tanks_.push_back(tank); }
    void RemoveTank(TTankSprite* tank);
    bool HasTankId(int id) const { return FindTankById(id) != nullptr; }
    // Blasts not yet sent to network clients, oldest first.
    void QueueExplosion(TExploseSprite* blast) { explosions_.push_back(blast); }
    void ForgetExplosion(TExploseSprite* blast);
    TExploseSprite* PopExplosion();

    std::array<std::uint16_t, 32>& GetEnemyReserve() { return EnemyReserve; }
    void SetMaxEnemies(int n);
    void SetDifficulty(int d);
    void SetCredit(int n);
    void SetDrawEx(bool flag);

    THiscoreRecord GetHiscore(int i) const { return hiscores_.Get(i); }
    void LoadHiscores();
    void SaveHiscores();
    int InsertHiscore(std::string_view name, int score);

    bool SpawnEnemy();
    bool PlaceFlag(bool fortify);
    bool SpawnPlayer(int p, bool extra);
    TEnemyTank* CreateEnemyTank(int kind);

    void RegisterHits(int side, int n);
    void AddCombo(int side, int n);
    void Tick();

    void StartStage();
    void EndStage();
    void ClearBattlefield();
    void KeepLoadout(int p);

    TSavedPlayer SavePlayerState(int p) const;
    void LoadPlayerState(int p, const TSavedPlayer& block);

    void RefreshHud(int p, int slot, bool blink);
    enum THudProcedure { hpHide, hpShowWhenAlive, hpApplyDrawEx, hpFullAlpha };
    void ForEachHudSprite(bool withBanners, THudProcedure procedure);

    TSpriteEngine* Engine() const { return engine_; }

private:
    bool ValidPlayer(int p) const { return p >= 0 && p <= playerCount_; }
    void CreateHud(int p);
    void StoreStageLoadouts();
    void RestoreStageLoadouts();
    void ApplyHudProcedure(TStringSprite* sprite, THudProcedure procedure);
    int EnemiesToCome() const { return players_[0].Lives; }

    TSpriteEngine* engine_;
    std::string hiscoreFile_;
    THiscoreTable hiscores_;
    int playerCount_ = 0;
    std::vector<TPlayerRecord> players_;
    std::vector<TKeptLoadout> keptLoadouts_;
    std::vector<TTankSprite*> tanks_;
    std::deque<TExploseSprite*> explosions_;
};

// The director of the running game, created by the game window.
extern std::unique_ptr<TGeneral> GameGeneral;

}  // namespace tank
