// The game window's settings: read when it opens, changed on the options dialog and saved.

#include "tank/forms/Main.h"

#include "tank/forms/MessageBoxes.h"
#include "tank/forms/OptionFm.h"
#include "tank/game/rules/GbkText.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QTabWidget>

namespace tank {

// Starts from the defaults for the two inputs, so any setting the stored file lacks keeps its
// default, then reads the stored values over them and puts them into effect.
void TfmMain::LoadSettings() {
    TGameSettings s;
    DefaultSettings(&DXInput0, &DXInput1, s);
    ReadSettings(s);
    applySettings(s);
}

// The key bindings are already in the two inputs.
void TfmMain::applySettings(const TGameSettings& s) {
    States.DifficultySetting = std::uint16_t(s.Difficulty);
    States.CreditSetting = std::uint16_t(s.Credit);
    ShowFPS = s.ShowFPS;
    AutoPause = s.AutoPause;
    SetTimeMode(s.MoveMode);
    ShowMsg = s.ShowMsg;
    GameSpeed = s.GameSpeed;
    GameGeneral->SetDrawEx(s.DoDrawEx);
    // Layer 1 holds the shadows; runningSettings reads the same layer back, so the two must name
    // the same one.
    GroundMap->SetLayerAlpha(1, s.ShadowAlpha);
    NetworkSpeed = s.NetworkSpeed;
    // A network game hands the new speed to its running session; a single game has none.
    if (Session) Session->SetNetworkSpeed(NetworkSpeed);
    GameGeneral->SetPlayerName(1, EncodeGbk(s.P1Name));
    GameGeneral->SetPlayerName(2, EncodeGbk(s.P2Name));
}

// Mirrors applySettings field for field; a field left out here would be saved as its default.
TGameSettings TfmMain::runningSettings() {
    TGameSettings s;
    DefaultSettings(&DXInput0, &DXInput1, s);
    s.Credit = States.CreditSetting;
    s.Difficulty = States.DifficultySetting;
    s.ShowFPS = ShowFPS;
    s.AutoPause = AutoPause;
    s.MoveMode = TimeMode;
    s.ShowMsg = ShowMsg;
    s.GameSpeed = GameSpeed;
    s.NetworkSpeed = NetworkSpeed;
    s.DoDrawEx = GameGeneral->DoDrawEx;
    s.ShadowAlpha = GroundMap->GetLayerAlpha(1);
    s.P1Name = DecodeGbk(GameGeneral->GetPlayerName(1));
    s.P2Name = DecodeGbk(GameGeneral->GetPlayerName(2));
    return s;
}

void TfmMain::SaveSettings() {
    QString error;
    if (!WriteSettings(runningSettings(), SettingsFileName(), &error))
        ReportWriteFailure(SettingsFileName(), error);
}

void TfmMain::ShowOptions() {
    if (DialogOpen) return;
    DialogOpen = true;
    // The guards run on every return, cancel included; gone, declared after the dialog, runs
    // before the dialog is destroyed, so OptionDialog never points at a freed dialog.
    const QScopeGuard closed([this] { DialogOpen = false; });
    TfmOption dialog(this);
    OptionDialog = &dialog;
    const QScopeGuard gone([this] {
        OptionDialog = nullptr;
        optionRowIds_.clear();
    });
    TGameSettings s = runningSettings();
    FillOptions(dialog, s);
    // The rights rows wait for the session's player list; outside a network game the page is gone.
    if (Mode == gmSingle)
        dialog.PageControl1()->removeTab(dialog.PageControl1()->indexOf(dialog.tsNetwork()));
    else if (Mode != gmHost)
        EnableByTag(dialog.gbNetwork(), false, 1);
    dialog.edPlayer1()->setEnabled(Mode == gmSingle);
    dialog.edPlayer2()->setEnabled(Mode == gmSingle);
    TNetRole* net = netRole();
    // optionRowIds_ keeps the machine of each row, in row order, so the reading below and
    // WMRefreshPlayers match rows to machines.
    if (net) dialog.FillRights(net->RightsRows(optionRowIds_), net->DefaultRights);
    // Cancel changes nothing: no setting, no right, no file.
    if (dialog.exec() != QDialog::Accepted) return;
    ReadOptions(dialog, s);
    if (net) {
        std::vector<TRightsPlayer> rows(optionRowIds_.size());
        TPlayerRights defaults = net->DefaultRights;
        dialog.ReadRights(rows, defaults);
        Session->ApplyRights(optionRowIds_, rows, defaults);
    }
    applySettings(s);
    // The new difficulty counts from the next game, on the title screen at once.
    if (GameState == gsTitle) GameGeneral->SetDifficulty(std::uint16_t(s.Difficulty));
    // Saves what now runs, after applySettings, so the file matches the game.
    SaveSettings();
}

}  // namespace tank
