// Writes the game's settings files with its own writer into the folder given: the defaults, and
// every setting away from them with other keys, a joystick and names in another script.
#include "platform/dx/Input.h"
#include "tank/game/loop/CommonDM.h"

#include "tests/fuzz/SeedFolder.h"

int main(int argc, char** argv) {
    const auto folder = SeedFolder(argc, argv);
    if (!folder) return 1;
    platform::dx::TDXInput p1;
    platform::dx::TDXInput p2;
    tank::SetDefaultInput(p1, 1);
    tank::SetDefaultInput(p2, 2);
    tank::TGameSettings s;
    tank::DefaultSettings(&p1, &p2, s);
    bool ok = tank::WriteSettings(s, folder->filePath(QStringLiteral("defaults.ini")));
    s.Credit = 12;
    s.Difficulty = 4;
    s.DoDrawEx = false;
    s.ShowFPS = true;
    s.MoveMode = true;
    s.AutoPause = true;
    s.ShowMsg = false;
    s.GameSpeed = -1;
    s.ShadowAlpha = 256;
    s.NetworkSpeed = 8;
    s.P1Name = QStringLiteral("玩家一号");
    s.P2Name = QStringLiteral("Second Player");
    p1.KeyAssigns[0][1] = 0x26;
    p2.KeyAssigns[4][0] = 0x20;
    p2.UseDirectInput = false;
    p1.Joystick.Enabled = true;
    p1.Joystick.ID = 2;
    ok = ok && tank::WriteSettings(s, folder->filePath(QStringLiteral("changed.ini")));
    return ok ? 0 : 1;
}
