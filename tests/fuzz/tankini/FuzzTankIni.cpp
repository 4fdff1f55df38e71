// Arbitrary bytes as the game's "tank.ini": every setting read must lie in the range the game
// uses it in, and what the game writes back over the file must read back the same, whatever
// else the file held.
#include "platform/dx/Input.h"
#include "tank/game/loop/CommonDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

QTemporaryDir* folder = nullptr;

struct Settings {
    platform::dx::TDXInput p1;
    platform::dx::TDXInput p2;
    tank::TGameSettings s;

    explicit Settings(const QString& file) {
        tank::SetDefaultInput(p1, 1);
        tank::SetDefaultInput(p2, 2);
        tank::DefaultSettings(&p1, &p2, s);
        tank::ReadSettings(s, file);
    }
};

int characters(const QString& text) {
    return int(text.toUcs4().size());
}

void checkRanges(const Settings& read) {
    const tank::TGameSettings& s = read.s;
    check((s.Difficulty >= 0 && s.Difficulty <= 4) &&
          (s.Credit == 999999 || (s.Credit >= 5 && s.Credit <= 30)));
    check(s.GameSpeed >= -1 && s.GameSpeed <= 3 && s.NetworkSpeed >= 0 && s.NetworkSpeed <= 8);
    check(s.ShadowAlpha >= 0 && s.ShadowAlpha <= 256);
    check(characters(s.P1Name) <= 15 && characters(s.P2Name) <= 15);
    for (const platform::dx::TDXInput* input : {&read.p1, &read.p2}) {
        for (const auto& keys : input->KeyAssigns) check(keys[0] <= 233);
    }
}

bool sameSettings(const Settings& a, const Settings& b) {
    const auto sameInput = [](const platform::dx::TDXInput& x, const platform::dx::TDXInput& y) {
        return x.KeyAssigns == y.KeyAssigns && x.UseDirectInput == y.UseDirectInput &&
               x.Joystick.Enabled == y.Joystick.Enabled && x.Joystick.ID == y.Joystick.ID;
    };
    const tank::TGameSettings& x = a.s;
    const tank::TGameSettings& y = b.s;
    return x.Credit == y.Credit && x.Difficulty == y.Difficulty && x.DoDrawEx == y.DoDrawEx &&
           x.ShowFPS == y.ShowFPS && x.MoveMode == y.MoveMode && x.AutoPause == y.AutoPause &&
           x.ShowMsg == y.ShowMsg && x.GameSpeed == y.GameSpeed && x.ShadowAlpha == y.ShadowAlpha &&
           x.NetworkSpeed == y.NetworkSpeed && x.P1Name == y.P1Name && x.P2Name == y.P2Name &&
           sameInput(a.p1, b.p1) && sameInput(a.p2, b.p2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every run replaces the file on disk; on a memory file system its flush to disk costs
    // nothing.
    const QString shm = QStringLiteral("/dev/shm");
    folder = new QTemporaryDir((QFileInfo(shm).isWritable() ? shm : QDir::tempPath()) +
                               QStringLiteral("/fuzz_tankini-XXXXXX"));
    // Nothing deletes the folder otherwise; without this every run left one behind.
    std::atexit([] { delete folder; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = folder->filePath(QStringLiteral("tank.ini"));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    const Settings first(path);
    checkRanges(first);
    tank::WriteSettings(first.s, path);
    const Settings second(path);
    checkRanges(second);
    check(sameSettings(first, second));
    return 0;
}
