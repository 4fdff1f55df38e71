/*
 * Runs the game window's screen states. ChangeState only queues a request; DispatchStates runs the
 * queue outside a logic tick, a running change or a name dialog, and each WMChangeState runs one
 * Enter routine, sets GameState and tells the observers. The Enter routines empty or fill the two
 * maps through the director and the stage, then build keyframed text and picture sprites whose
 * final callbacks request the next state. That chains attract, title, high scores, stage intro,
 * playing, stage end, tally and game over. UpdateStateTimers, HandlePlayerFire and CheckNameEntry
 * are the per-tick parts: enemy waves, joining with a credit and high-score names.
 */
#include "tank/game/loop/ScreenStates.h"

#include "tank/game/loop/CommonDM.h"
#include "tank/game/rules/DefineSpriteArms.h"
#include "tank/game/rules/DefineSpriteCookie.h"
#include "tank/game/rules/DefineSpriteGeneral.h"
#include "tank/game/rules/DefineSpriteTables.h"
#include "tank/game/rules/GbkText.h"
#include "tank/game/sprites/DefineSpriteText.h"
#include "tank/game/sprites/Random.h"
#include "tank/game/sprites/Rounding.h"

#include <QDateTime>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <exception>

namespace tank {

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
// Auto sprites are placed in world pixels: the screen's origin is world (16, 16).
constexpr int World = 16;

// Title, rank, stage and tally texts are fixed; no player text ever becomes a format.
std::string format(const char* pattern, int a) {
    // snprintf cuts the text at 95 characters plus the terminator.
    char buf[96];
    std::snprintf(buf, sizeof buf, pattern, a);
    return buf;
}
std::string format(const char* pattern, int a, int b, int c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, pattern, a, b, c);
    return buf;
}

// Picked by StageNumber: 1 takes the first text, any other stage the second.
const char* const TitleTexts[2] = {"Press Fire Button to Start", "Press Fire Button to Continue"};
const char* const TitleHints[4] = {"Press [F1] to Show Help", "Press [F4] to FullScreen",
                                   "Press [F9] to Set Option", "Press [ESC] to Quit"};
// The stage-end tables are indexed by won: 0 when no player has lives left, 1 otherwise.
const char* const StageEndTexts[2] = {"Mission Fail", "Mission Complete"};
const char* const StageEndPictures[2] = {"StageLose.BMP", "StageWin.BMP"};
constexpr int StageEndWaves[2] = {20, 19};
// Four label bytes per rank, copied unchanged to the front of each score line.
constexpr unsigned char RankLabels[10][4] = {{0x02, 0x03, 0x73, 0x74}, {0x04, 0x05, 0x6E, 0x64},
                                             {0x06, 0x07, 0x72, 0x64}, {0x08, 0x09, 0x74, 0x68},
                                             {0x0A, 0x0B, 0x74, 0x68}, {0x0C, 0x0D, 0x74, 0x68},
                                             {0x0E, 0x0F, 0x74, 0x68}, {0x10, 0x11, 0x74, 0x68},
                                             {0x12, 0x13, 0x74, 0x68}, {0x31, 0x30, 0x74, 0x68}};
// Sends each of the 24 kill counters into one of 8 buckets; buckets 2r and 2r+1 form tally row r.
constexpr int TallyBuckets[24] = {0, 0, 1, 1, 2, 2, 2, 2, 5, 5, 5, 5,
                                  6, 6, 7, 7, 4, 4, 4, 4, 3, 3, 3, 3};

int textWidth(const TStringSprite* s) {
    // Text size is the glyph size times the characters per line, or times the line count for the
    // height.
    return s->Width * s->LineLength;
}
int textHeight(const TStringSprite* s) {
    return s->Height * s->LineCount;
}

template <class T = TStringSprite>
T* makeText(TSprite* parent, const char* font, const std::string& text) {
    auto* s = new T(parent);
    // A null font skips AssignImage.
    if (font) s->AssignImage(GamePicture(font));
    s->SetText(text);
    return s;
}

TKeyframe capture(const TAutoSprite* s) {
    TKeyframe k;
    s->CaptureKeyframe(k);
    return k;
}

// A score line's name part, padded as the table shows it; a '%' in the name is shown, not
// interpreted, when the line becomes the rolling number's format.
std::string rankLine(int rank, const std::string& name) {
    std::string padded = name;
    // Names are padded to 14 characters and longer ones are kept whole, so "AB" gets 12 spaces.
    if (padded.size() < 14) padded.append(14 - padded.size(), ' ');
    std::string line(reinterpret_cast<const char*>(RankLabels[rank]), 4);
    line += ' ';
    for (char c : padded) {
        line += c;
        if (c == '%') line += '%';
    }
    // The score field is filled by the rolling number: %8.6d shows 1234 as "  001234".
    return line + " %8.6d";
}

}  // namespace

void TStateHost::SeedRandom() {
    GameRandom().Randomize();
}

TScreenStates::TScreenStates(TSpriteEngine& engine, TStage& stage, TStateHost& host)
    : engine_(engine), stage_(stage), host_(host) {}

// ---- requests and dispatch ----

void TScreenStates::ChangeState(int state) {
    // Requests are only queued here, so one made inside a tick or a keyframe callback waits for
    // DispatchStates; the host hears of it through StateRequested.
    pending_.push_back(state);
    host_.StateRequested();
}

void TScreenStates::DispatchStates(bool inTick) {
    // While blocked the queue is kept; a later call runs every queued state in request order.
    if (inTick || InStateChange || DialogOpen) return;
    while (!pending_.empty()) {
        const int state = pending_.front();
        pending_.pop_front();
        WMChangeState(state);
    }
}

void TScreenStates::WMChangeState(int state) {
    // Asking for the state already entered does nothing: no timers are reset and no observer is
    // told.
    if (state == GameState) return;
    InStateChange = true;
    // The guard clears InStateChange however the Enter routine leaves, also through an exception.
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{InStateChange};
    host_.ResetAccumulator();
    // Every state starts with a 2000 timer and no elapsed time; EnterPlaying then sets the timer
    // to 4000.
    StateTimer = 2000;
    StateElapsed = 0;
    switch (state) {
        case gsAttract:
            EnterAttract();
            break;
        case gsTitle:
            EnterTitle();
            break;
        case gsHighScores:
            EnterHighScores();
            break;
        case gsStageIntro:
            EnterStageIntro();
            break;
        case gsPlaying:
            EnterPlaying();
            break;
        case gsStageEnd:
            EnterStageEnd();
            break;
        case gsTally:
            EnterTally();
            break;
        case gsGameOver:
            EnterGameOver();
            break;
        default:
            break;
    }
    // GameState changes only after the Enter routine, so the routine still reads the old state.
    GameState = state;
    Observers.Tell(&TGameEvents::StateEntered, state);
}

// ---- timers, fire and names ----

bool TScreenStates::someoneHasLives() const {
    return GameGeneral->TotalLives() > 0;
}

void TScreenStates::UpdateStateTimers(int dt) {
    TGeneral& g = *GameGeneral;
    if (GameState == gsPlaying) {
        StateTimer -= dt;
        // Playing has three cases. With no lives and no high score to enter, the stage ends after
        // 7000 elapsed, or at once without credits. While GetLives(0) plus EnemiesOnField is above
        // zero, enemy waves spawn. Otherwise the stage ends as the cookies run down.
        if (g.TotalLives() <= 0 && !g.QualifiesForHiscore(1) && !g.QualifiesForHiscore(2)) {
            StateElapsed += dt;
            if (StateElapsed > 7000 || g.Credits == 0) ChangeState(gsStageEnd);
        } else if (g.GetLives(0) + g.EnemiesOnField > 0) {
            if (StateTimer <= 0) {
                // A wave of 1 to 4 spawns stops at the first failure, yet the timer grows by 1250
                // per planned enemy: n = 3 adds 3750 even if one spawned.
                const int n = Rand(4) + 1;
                for (int i = 0; i < n && g.SpawnEnemy(); ++i) {
                }
                StateTimer += n * 1250;
            }
        } else {
            StateElapsed += dt;
            // With 2 cookies on the field the stage ends once 6000 have elapsed: 2 - 6000 / 3000 =
            // 0.
            if (g.CookiesOnField - StateElapsed / 3000 <= 0) ChangeState(gsStageEnd);
        }
    } else if (GameState == gsAttract) {
        StateTimer -= dt;
        if (StateTimer <= 0) {
            // On the attract screen an enemy spawns every 3000; the first failed spawn sends the
            // screen to the title.
            if (!g.SpawnEnemy()) ChangeState(gsTitle);
            StateTimer += 3000;
        }
    }
}

// Returns true only on the title or playing screen, with credits, when the player is alive or has
// just joined.
bool TScreenStates::HandlePlayerFire(int p) {
    TGeneral& g = *GameGeneral;
    const TPlayerTank::TInputSource* input = g.GetPlayerInput(p);
    // Fire is either of the input's state bits 4 and 5.
    const bool fire = input && (input->States() & (1u << 4 | 1u << 5)) != 0;
    if (fire && (GameState == gsAttract || GameState == gsHighScores)) {
        ChangeState(gsTitle);
        PlaySound(17, false);
        return false;
    }
    if (fire && (GameState == gsStageIntro || GameState == gsTally || GameState == gsGameOver)) {
        // On the intro, tally and game-over screens fire moves every sprite 50 units ahead,
        // hurrying the screen's animation.
        engine_.Move(50);
        return false;
    }
    if ((GameState != gsTitle && GameState != gsPlaying) || g.Credits == 0) return false;
    if (g.GetLives(p) > 0) return true;
    // A join timer at or below zero counts up one per call; after a join sets -75, it takes 76
    // calls before fire can join again.
    if (g.GetJoinTimer(p) <= 0) {
        g.SetJoinTimer(p, g.GetJoinTimer(p) + 1);
        return false;
    }
    if (!fire) return false;
    PlaySound(18, true);
    if (auto* hud = g.GetHudSprites(p)) (*hud)[5]->AssignImage(GamePicture("Text"));
    g.SetJoinTimer(p, -75);
    g.SetCredit(g.Credits - 1);
    StateElapsed = 0;
    g.SetLives(p, 100);
    g.AddScore(p, -g.GetScore(p));
    // From the title, a join starts a new game and records its start time, difficulty and credits
    // for saving. While playing, the player enters the running stage instead.
    if (GameState == gsTitle) {
        GameStartTime = host_.Now();
        StartDifficulty = DifficultySetting;
        StartCredits = CreditSetting;
        ChangeState(gsStageIntro);
    } else {
        g.PlaceFlag(true);
        g.SpawnPlayer(p, true);
    }
    return true;
}

bool TScreenStates::OnBlinkEnd(TStringSprite* sprite) {
    // Returns false while the sprite still has keyframes; otherwise it restyles it, queues a blink
    // of alpha 96 then 192 and returns true, so the caller sets the text.
    if (sprite->KeyframeCount() > 0) return false;
    sprite->AssignImage(GamePicture("Text2"));
    sprite->Visible = true;
    TKeyframe k = capture(sprite);
    k.Alpha = 96;
    sprite->AddKeyframe(k);
    k.Alpha = 192;
    sprite->AddKeyframe(k);
    return true;
}

void TScreenStates::CheckNameEntry() {
    if (GameState != gsTitle && GameState != gsPlaying) return;
    TGeneral& g = *GameGeneral;
    for (int p = 1; p <= g.PlayerCount(); ++p) {
        if (g.GetLives(p) > 0) continue;
        if (g.QualifiesForHiscore(p)) {
            // In a network game the score goes in under the current name, with no dialog.
            if (host_.NetworkGame()) {
                g.InsertHiscore(g.GetPlayerName(p), g.GetScore(p));
                g.SetHiscorePending(p, false);
                continue;
            }
            // Only one dialog at a time; another qualifying player waits for a later call.
            if (DialogOpen) return;
            DialogOpen = true;
            std::string name = g.GetPlayerName(p);
            const QString caption = QStringLiteral("输入玩家 %1 的名字").arg(p);
            // A failing dialog still clears DialogOpen and records the score before its exception
            // goes on.
            std::exception_ptr failure;
            try {
                if (host_.AskPlayerName(p, caption, name)) g.SetPlayerName(p, name);
            } catch (...) {
                failure = std::current_exception();
            }
            DialogOpen = false;
            PlaySound(17, false);
            g.InsertHiscore(g.GetPlayerName(p), g.GetScore(p));
            g.SetHiscorePending(p, false);
            if (failure) std::rethrow_exception(failure);
        } else if (g.Credits > 0 && g.GetJoinTimer(p) >= -24 && GameState == gsPlaying) {
            auto* hud = g.GetHudSprites(p);
            if (hud && OnBlinkEnd((*hud)[5])) (*hud)[5]->SetText("Press Fire Start");
        }
    }
}

// ---- screens ----

void TScreenStates::fillMaps(int chip) {
    GroundMap->FillChips(chip);
    WallMap->FillChips(chip);
}

// Both resets empty the maps to -1 and tell observers; this one clears the battlefield,
// ResetForTally ends the stage.
void TScreenStates::ResetScreen() {
    GameGeneral->ClearBattlefield();
    fillMaps(-1);
    Observers.Tell(&TGameEvents::MapsReset);
}

void TScreenStates::ResetForTally() {
    GameGeneral->EndStage();
    fillMaps(-1);
    Observers.Tell(&TGameEvents::MapsReset);
}

void TScreenStates::EnterAttract() {
    ResetScreen();
    GameGeneral->ForEachHudSprite(false, TGeneral::hpHide);
    GameGeneral->SetDifficulty(2);
    // The demo plays stage record 0, or a random stage when that fails to load.
    StageNumber = StageIndex = 0;
    if (!stage_.LoadStage()) stage_.MakeRandomStage();
    GameGeneral->EnemiesOnField = 0;
    Observers.Tell(&TGameEvents::MapsLoaded);
    host_.Pause(250);
    for (int i = 0; i < 2; ++i) {
        auto* line = makeText(&engine_, nullptr, CreditLines[i]);
        // Centred: a 300-pixel line starts at x 170.
        line->X = (Width - textWidth(line)) / 2;
        line->Y = 410 + 25 * i;
    }
}

void TScreenStates::EnterTitle() {
    ResetScreen();
    GroundMap->Visible = WallMap->Visible = true;
    TGeneral& g = *GameGeneral;
    // Settings for a new game apply when no credits are left or no stage beyond 1 was reached;
    // otherwise credits and StageNumber carry over and the title offers to continue.
    if (g.Credits == 0 || StageNumber <= 1) {
        g.SetCredit(CreditSetting);
        g.SetDifficulty(DifficultySetting);
        StageNumber = StageIndex = 1;
    }
    GroundMap->SetBackColor(0x305070);
    stage_.SetBackgroundPicture("Title.jpg");
    auto* title = makeText(&engine_, "Text3", TitleTexts[StageNumber == 1 ? 0 : 1]);
    title->Transformed = true;
    title->X = (Width - textWidth(title)) / 2;
    title->Y = 180;
    TKeyframe k = capture(title);
    // Ten dim and bright pulses; when they run out, the OnEmpty hook asks for the high scores.
    for (int i = 0; i < 10; ++i) {
        k.Alpha = 160;
        title->AddKeyframe(k);
        k.Alpha = 255;
        title->AddKeyframe(k);
    }
    title->OnEmpty = [this](TSprite*) { ChangeState(gsHighScores); };
    for (int i = 0; i < 4; ++i) {
        auto* hint = makeText(&engine_, nullptr, TitleHints[i]);
        hint->X = 180;
        hint->Y = 235;
        TKeyframe h = capture(hint);
        h.Duration = 500;
        // The hints slide in 500 from y 235 to 235, 262.5, 290 and 317.5.
        h.Y = 235 + 27.5 * i;
        hint->AddKeyframe(h);
    }
}

void TScreenStates::EnterHighScores() {
    ResetScreen();
    GameGeneral->ForEachHudSprite(false, TGeneral::hpHide);
    GroundMap->SetBackColor(0xA03030);
    stage_.SetBackgroundPicture("Hiscore.jpg");
    for (int i = 0; i < 10; ++i) {
        const THiscoreRecord entry = GameGeneral->GetHiscore(i);
        auto* row = makeText<TRollNumSprite>(&engine_, "Text3", "");
        row->SetFormat(rankLine(i, entry.Name));
        // Even rows start just off the left edge, odd rows at the right edge; all slide to x 40.
        row->X = i % 2 == 0 ? -textWidth(row) : Width;
        row->Y = 45 * i + 15;
        TKeyframe k = capture(row);
        // Row i waits 50 * i before sliding, so the rows enter one after another.
        k.Duration = 50 * i;
        row->AddKeyframe(k);
        k.X = 40;
        k.Duration = 500;
        row->AddKeyframe(k);
        k.Value = entry.Score;
        // The count-up takes ten times the score's square root: 1000 for a score of 10000, with
        // negative scores counted as 0.
        k.Duration = Round(std::sqrt(double(std::max(entry.Score, 0))) * 10);
        row->AddKeyframe(k);
        k.Duration = 7000;
        // Only row 0's final keyframe leads back to attract.
        if (i == 0) k.OnDone = [this](TSprite*) { ChangeState(gsAttract); };
        row->AddKeyframe(k);

        std::string when = "AT ";
        // entry.Date counts days from a fixed base date, with the fraction as the time of day:
        // adding 0.5 adds 12 hours.
        const QDateTime at = QDateTime(QDate(1899, 12, 30), QTime(0, 0))
                                 .addMSecs(qint64(std::llround(entry.Date * 86400000.0)));
        when += at.toString(QStringLiteral("yy/MM/dd hh:mm")).toStdString();
        auto* date = makeText(&engine_, "Text2", when);
        date->X = 600 - textWidth(date);
        date->Y = 45 * i + 44;
    }
}

void TScreenStates::clearEntryBlocks() {
    // On the walls, columns 19 and 22 of rows 28 to 30 and row 28 of columns 20 and 21 keep their
    // cells, while the ground clears the whole block of columns 17 to 24.
    const auto clear = [](TChipsSprite* map, int c0, int c1, int r0, int r1) {
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r) map->SetChip(c, r, -1);
    };
    for (TChipsSprite* map : {GroundMap, WallMap}) {
        clear(map, 1, 2, 1, 2);
        clear(map, 39, 40, 1, 2);
    }
    clear(GroundMap, 17, 24, 28, 30);
    clear(WallMap, 17, 18, 28, 30);
    clear(WallMap, 23, 24, 28, 30);
    clear(WallMap, 20, 21, 29, 30);
}

void TScreenStates::makeCurtains(bool closing) {
    // s picks how the four quarters open: 0 vertically only, 1 diagonally, 2 horizontally only.
    const int s = Rand(3);
    for (int q = 0; q < 4; ++q) {
        auto* curtain = new TAutoSprite(&engine_);
        curtain->AssignImage(GamePicture("StageIn"));
        curtain->AnimStart = q;
        curtain->Collidable = false;
        curtain->SetZ(12);
        // Quarter 0 is closed at world (16, 16) and open at (-304, -224); quarter 3 at (336, 256)
        // and (656, 496), each just off the screen.
        const double closedX = (q & 1) * 320 + World, closedY = (q / 2) * 240 + World;
        const double openX = s >= 1 ? (q % 2) * 960 + World - 320 : closedX;
        const double openY = s <= 1 ? (q / 2) * 720 + World - 240 : closedY;
        // Closing curtains start open and move shut, opening ones the reverse, after a 3000 hold.
        curtain->X = closing ? openX : closedX;
        curtain->Y = closing ? openY : closedY;
        TKeyframe k = capture(curtain);
        k.Duration = 3000;
        curtain->AddKeyframe(k);
        k.X = closing ? closedX : openX;
        k.Y = closing ? closedY : openY;
        k.Duration = 500;
        // An opening curtain kills itself and asks for play; a closing one adds one more keyframe
        // whose end asks for the tally.
        if (!closing) k.OnDone = [this](TSprite* c) { c->Kill(), ChangeState(gsPlaying); };
        curtain->AddKeyframe(k);
        if (closing) {
            k.OnDone = [this](TSprite*) { ChangeState(gsTally); };
            curtain->AddKeyframe(k);
        }
    }
}

void TScreenStates::EnterStageIntro() {
    host_.SeedRandom();
    ResetScreen();
    GroundMap->Visible = WallMap->Visible = true;
    if (!stage_.LoadStage()) stage_.MakeRandomStage();
    // The cleared blocks and hidden bonuses follow the stage load and precede the observers'
    // MapsLoaded.
    clearEntryBlocks();
    stage_.PlaceHiddenBonuses();
    Observers.Tell(&TGameEvents::MapsLoaded);
    host_.Pause(250);
    // Curtains open only when the stage has CurtainLoaded set.
    if (stage_.CurtainLoaded) makeCurtains(false);

    // Every sprite that ends asks for play; once one change to playing has run, the other requests
    // are dropped because the state is already entered.
    const auto gone = [this](TSprite* s) {
        s->Kill();
        ChangeState(gsPlaying);
    };
    // Drawn at double size, the number drops from above to y 150 in 500, holds 2000, then doubles
    // again, fades and spins out while staying centred.
    auto* number = makeText(&engine_, "Text3", format("Stage %2.2d", StageNumber));
    number->Width *= 2;
    number->Height *= 2;
    number->Transformed = true;
    number->X = (Width - textWidth(number)) / 2;
    number->Y = -number->Height;
    TKeyframe k = capture(number);
    k.Duration = 500;
    number->AddKeyframe(k);
    k.Y = 150;
    number->AddKeyframe(k);
    k.Duration = 2000;
    number->AddKeyframe(k);
    k.Alpha = 0;
    k.Angle = 255;
    k.X = (Width - 2 * textWidth(number)) / 2;
    k.Y = 150 - number->Height;
    k.Width *= 2;
    k.Height *= 2;
    k.Duration = 500;
    k.OnDone = gone;
    number->AddKeyframe(k);

    auto* name = makeText(&engine_, nullptr, stage_.StageName);
    name->Transformed = true;
    // The name is centred on x 320, fades in over 500, holds 2000 and fades out.
    name->X = 320 - textWidth(name) / 2;
    name->Y = 279;
    name->Alpha = 0;
    TKeyframe n = capture(name);
    n.Duration = 500;
    name->AddKeyframe(n);
    n.Alpha = 255;
    name->AddKeyframe(n);
    n.Duration = 2000;
    name->AddKeyframe(n);
    n.Alpha = 0;
    n.Duration = 500;
    n.OnDone = gone;
    name->AddKeyframe(n);
}

void TScreenStates::EnterPlaying() {
    // The first wave comes after 4000 instead of 2000, and the whole ground is redrawn.
    StateTimer = 4000;
    GroundMap->InvalidateAll();
    GameGeneral->StartStage();
}

void TScreenStates::EnterStageEnd() {
    TGeneral& g = *GameGeneral;
    const int won = someoneHasLives() ? 1 : 0;
    stage_.SetCurtainPicture(StageEndPictures[won]);
    g.ForEachHudSprite(false, TGeneral::hpFullAlpha);
    // Players without lives have HUD entries 3 and 5 blanked.
    for (int p = 1; p <= g.PlayerCount(); ++p)
        if (g.GetLives(p) <= 0)
            for (int slot : {2, 4}) (*g.GetHudSprites(p))[std::size_t(slot) + 1]->SetText("");
    auto* text = makeText(&engine_, "Text3", StageEndTexts[won]);
    text->X = 320 - textWidth(text) / 2;
    text->Y = 240 - textHeight(text) / 2;
    text->SetZ(13);
    // The text rises from the centre to y 50 while fading in from alpha 64.
    text->Alpha = 64;
    TKeyframe k = capture(text);
    k.Alpha = 255;
    k.Y = 50;
    k.Duration = 500;
    text->AddKeyframe(k);
    PlaySound(StageEndWaves[won], true);
    makeCurtains(true);
}

void TScreenStates::EnterTally() {
    TGeneral& g = *GameGeneral;
    tallyFinished_ = false;
    stage_.HiddenBonusArmed = {false, false};
    ResetForTally();
    if (TFieldItems* items = FieldItems()) items->ClearFiresAndMines();
    GroundMap->Visible = WallMap->Visible = false;
    const bool anyLives = someoneHasLives();
    // The stage advances only while some player has lives; otherwise the tally leads to game over.
    if (anyLives) {
        StageNumber += 1;
        StageIndex += 1;
    }
    // Walking backwards keeps the unvisited indices in place while sprites are killed.
    for (int i = engine_.Count() - 1; i >= 0; --i) {
        TSprite* child = engine_.Items(i);
        if (dynamic_cast<TTankSprite*>(child) || dynamic_cast<TArmsSprite*>(child) ||
            dynamic_cast<TCookieSprite*>(child))
            child->Kill();
    }
    bool panels = false;
    for (int p = 1; p <= g.PlayerCount(); ++p)
        if (g.GetInStage(p)) {
            makeTallyPanel(p, anyLives);
            panels = true;
        }
    // Without a panel nothing would ever end the tally (a loaded game whose players had no
    // lives left took no part in the stage).
    if (!panels) TallyFinished(nullptr);
}

void TScreenStates::makeTallyPanel(int p, bool anyLives) {
    TGeneral& g = *GameGeneral;
    const auto totalOf = [&g](int player, std::array<int, 8>& buckets) {
        buckets.fill(0);
        if (const auto* kills = g.GetKillCounts(player))
            for (int k = 0; k < 24; ++k)
                buckets[std::size_t(TallyBuckets[k])] += (*kills)[std::size_t(k)];
        int total = 0;
        // Row r is worth r + 1 per kill: 3 and 2 kills in row 1 give 10.
        for (int r = 0; r < 4; ++r) total += (buckets[2 * r] + buckets[2 * r + 1]) * (r + 1);
        return total;
    };
    std::array<int, 8> buckets{}, other{};
    const int total = totalOf(p, buckets);
    const int otherPlayer = p == 1 ? 2 : 1;
    const int otherTotal = totalOf(otherPlayer, other);
    const bool otherIn = g.GetInStage(otherPlayer);

    auto* panel = new TAutoSprite(&engine_);
    panel->AssignImage(GamePicture("StageScore"));
    panel->Collidable = false;
    panel->SetZ(14);
    const int w = panel->Width;
    // Player 1's panel starts just off the left edge at world 16 - w, player 2's at world 656 + w.
    const double startX = (p - 1) * (2 * w + Width) + World - w;
    panel->X = startX;
    panel->Y = 126;
    TKeyframe k = capture(panel);
    // Centred in its half: with w 200, x 76 for player 1 and 396 for player 2.
    k.X = (320 - w) / 2 + (p - 1) * 320 + World;
    panel->AddKeyframe(k);
    // The panel holds 6000 after a won stage, 4000 otherwise, then slides back and its OnDone ends
    // the tally.
    k.Duration = anyLives ? 6000 : 4000;
    panel->AddKeyframe(k);
    k.X = startX;
    k.Duration = 333;
    k.OnDone = [this](TSprite* s) { TallyFinished(s); };
    panel->AddKeyframe(k);

    // A rightEdge of 0 places the number at x, otherwise it is right-aligned to rightEdge; each
    // number fades in, then rolls to value.
    const auto roll = [&](const char* font, const char* fmt, int x, int rightEdge, int y,
                          int value) {
        auto* n = makeText<TRollNumSprite>(panel, font, "");
        n->UseWorldPosition = true;
        n->SetFormat(fmt);
        n->X = rightEdge ? rightEdge - textWidth(n) : x;
        n->Y = y;
        n->Alpha = 64;
        TKeyframe r = capture(n);
        r.Alpha = 255;
        n->AddKeyframe(r);
        r.Value = value;
        n->AddKeyframe(r);
        return n;
    };
    for (int r = 0; r < 4; ++r) {
        auto* line =
            makeText(panel, "Text2",
                     format("%2d      %2d    x%1d =", buckets[2 * r], buckets[2 * r + 1], r + 1));
        line->UseWorldPosition = true;
        line->X = 60;
        line->Y = 32 * r + 110;
        roll(nullptr, "%2d", 0, 240, 32 * r + 106, (buckets[2 * r] + buckets[2 * r + 1]) * (r + 1));
    }
    roll("Text2", "MaxHits %2d", 28, 0, 74, g.GetMaxHits(p));
    roll("Text2", "MaxCombos %2d", 0, 240, 74, g.GetBestCombo(p));
    auto* sum = roll("Text3", "%3d", 0, 240, 256, total);
    // Side holds the reward. Beating another player who was in the stage gives PlayerCount + p,
    // the large reward. Otherwise, a total at least the other's and above zero gives p. With two
    // players, 12 against 8 gives Side 3 to player 1.
    if (anyLives) {
        if (total > otherTotal && otherIn)
            sum->Side = g.PlayerCount() + p;
        else if (total >= otherTotal && total > 0)
            sum->Side = p;
        if (sum->Side > 0) sum->Keyframes.back().OnDone = [this](TSprite* s) { GiveReward(s); };
    }
}

void TScreenStates::GiveReward(TSprite* sprite) {
    if (!dynamic_cast<TRollNumSprite*>(sprite) || sprite->Side <= 0) return;
    TGeneral& g = *GameGeneral;
    const int count = g.PlayerCount();
    // Side maps back: with 2 players, Side 3 is player 1 with the large bonus, and Side 1 is
    // player 1 with the small one.
    const int p = (sprite->Side - 1) % count + 1;
    const bool large = sprite->Side > count;
    const int bonus = DifficultyValues.AmmoPercent * (large ? 30 : 10);
    const int texts = large ? 6 : 4;
    g.AddScore(p, bonus);

    auto* score = static_cast<TRollNumSprite*>((*g.GetHudSprites(p))[1]);
    score->Visible = true;
    score->Alpha = 0;
    score->ClearKeyframes();
    TKeyframe k = capture(score);
    k.Alpha = 128;
    k.Duration = 1500;
    score->AddKeyframe(k);
    k.Duration = 200;
    // The HUD score rises 200 per pair of keyframes: a 3000 bonus makes 15 pairs blinking between
    // alpha 255 and 192.
    for (int i = 0; i < bonus / 200; ++i) {
        k.Value += 100;
        k.Alpha = 255;
        score->AddKeyframe(k);
        k.Value += 100;
        k.Alpha = 192;
        score->AddKeyframe(k);
    }

    TSprite* panel = sprite->Parent;
    for (int i = 0; i < texts; ++i) {
        auto* t = makeText(panel, "Text3", "Reward +" + std::to_string(bonus));
        t->Width = 18;
        t->Height = 36;
        t->UseWorldPosition = true;
        t->Transformed = true;
        t->SetZ(25 - i);
        t->Alpha = 64;
        if (Rand(2) == 0) {
            t->X = Rand(Width);
            t->Y = -200;
        } else {
            t->X = p == 1 ? Width : -textWidth(t);
            t->Y = Rand(Height);
        }
        // The start, chosen in screen terms, is shifted into the panel's coordinates, since each
        // text is the panel's child.
        t->X -= panel->X - World;
        t->Y -= panel->Y - World;
        TKeyframe r = capture(t);
        r.Duration = 100 * i;
        t->AddKeyframe(r);
        r.X = (panel->Width - textWidth(t)) / 2;
        r.Y = sprite->Y + 60;
        r.Alpha = 128;
        r.Duration = 333;
        t->AddKeyframe(r);
        // Text 0 lands brightest and the others faint and sooner; only text 0 of a 3000 bonus
        // plays a sound.
        r.Alpha = i == 0 ? 255 : 48;
        r.Duration = 333 - 60 * i;
        if (i == 0 && bonus == 3000) r.OnDone = [](TSprite*) { PlaySound(16, true); };
        t->AddKeyframe(r);
        r.OnDone = nullptr;
        r.Duration = 750;
        t->AddKeyframe(r);
        r.Y = -panel->Y - textHeight(t);
        // The texts then leave over the top, slower for larger bonuses: 1750 for a bonus of 3000.
        r.Duration = (bonus + 7500) / 6;
        r.OnDone = TAutoSprite::KillOnDone;
        t->AddKeyframe(r);
    }
    // Side -1 keeps a second call from paying again.
    sprite->Side = -1;
}

void TScreenStates::TallyFinished(TSprite* sprite) {
    if (sprite) sprite->Kill();
    // Each player's panel ends the tally when it leaves; the game is saved once.
    if (tallyFinished_) return;
    tallyFinished_ = true;
    if (!someoneHasLives()) {
        ChangeState(gsGameOver);
        return;
    }
    // The first free name from Tank0001 to Tank9999 stays in SaveFileName, so later stages save to
    // the same file; if all exist, nothing is saved but the next stage still begins.
    if (SaveFileName.isEmpty()) {
        for (int n = 1; n <= 9999; ++n) {
            const QString name = QString::asprintf("Save\\Tank%4.4d.sav", n);
            if (!QFile::exists(ResolveGameFile(name))) {
                SaveFileName = name;
                break;
            }
        }
    }
    if (!SaveFileName.isEmpty()) host_.SaveGame(SaveFileName);
    ChangeState(gsStageIntro);
}

void TScreenStates::EnterGameOver() {
    const std::string letters = "Game Over";
    for (int i = 1; i <= int(letters.size()); ++i) {
        auto* s = makeText(&engine_, "Text3", std::string(1, letters[std::size_t(i) - 1]));
        s->Width *= 2;
        s->Height *= 2;
        s->Transformed = true;
        // Double-width letters sit side by side, letter i at x 140 + i * width.
        s->X = i * s->Width + 140;
        s->Y = 204;
        s->Alpha = 0;
        TKeyframe k = capture(s);
        k.Alpha = 255;
        k.Duration = 1500;
        s->AddKeyframe(k);
        // The repeated keyframe holds the letters for another 1500.
        s->AddKeyframe(k);
        // Each letter flies to a random point beyond one of the four edges, stretched, fading and
        // spinning.
        switch (Rand(4)) {
            case 0:
                k.X = Rand(Width);
                k.Y = -s->Height - 200;
                break;
            case 1:
                k.X = Rand(Width);
                k.Y = 680;
                break;
            case 2:
                k.X = -s->Width - 200;
                k.Y = Rand(Height);
                break;
            default:
                k.X = 840;
                k.Y = Rand(Height);
                break;
        }
        k.Width = 2 * s->Width;
        k.Height = 3 * s->Height;
        k.Alpha = 0;
        k.Angle = Rand(1024) - 512;
        s->AddKeyframe(k);
        k.Duration = 1000;
        // Every letter asks for the title at its end; once the title has been entered, the other
        // requests are ignored.
        k.OnDone = [this](TSprite*) { ChangeState(gsTitle); };
        s->AddKeyframe(k);
    }
}

}  // namespace tank
